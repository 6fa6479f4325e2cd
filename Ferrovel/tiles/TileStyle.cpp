/*
 * Each named style is built from palette colours on its first call and kept for the life of the
 * process. Callers get a reference to it, which stays valid.
 */
#include "tiles/TileStyle.h"

#include "drawing/Palette.h"

namespace ferrovel {

namespace {

// Arguments go in TileStyle's order: top half, bottom half, character.
TileStyle make(Palette::Rgb top, Palette::Rgb bottom, Palette::Rgb fg)
{
    return TileStyle {top.colour(), bottom.colour(), fg.colour()};
}

} // namespace

const TileStyle& TileStyle::dark()
{
    // A function-local static, so the colours are converted once.
    static const TileStyle style = make(Palette::flapTop, Palette::flapBottom, Palette::flapInk);
    return style;
}

const TileStyle& TileStyle::clock()
{
    static const TileStyle style = make(Palette::flapTop, Palette::flapBottom, Palette::clockInk);
    return style;
}

const TileStyle& TileStyle::orange()
{
    static const TileStyle style = make(Palette::orangeTop, Palette::orangeBottom, Palette::emberDk);
    return style;
}

const TileStyle& TileStyle::red()
{
    static const TileStyle style = make(Palette::redTop, Palette::redBottom, Palette::redInk);
    return style;
}

const TileStyle& TileStyle::quiet()
{
    static const TileStyle style = make(Palette::flapTop, Palette::flapBottom, Palette::greenFg);
    return style;
}

} // namespace ferrovel
