/*
 * Maps each TrainStatus to the colours, tile styles and status word it is drawn with. lookOf
 * builds the look for a single status. statusLook builds every look once, on its first call, into
 * a static array and returns references into that array, so the references stay valid for the rest
 * of the program. The looks cover the board row and the card's short list at once.
 */
#include "board/StatusLook.h"

#include "drawing/Palette.h"
#include "theme/Theme.h"

#include <array>

namespace ferrovel {

namespace {

// The dark tile with another character colour.
TileStyle darkWith(const QColor& fg)
{
    // A copy of the dark tile style with only the character colour replaced.
    TileStyle style = TileStyle::dark();
    style.fg = fg;
    return style;
}

StatusLook lookOf(TrainStatus status)
{
    const std::string_view raw = rawValue(status);
    // The size is passed explicitly because a string_view need not end in a null character.
    const QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    // Departed, stopped, boarding and on-time trains all share this plain, non-warm mini look.
    const MiniRowLook plainMini {Theme::tile(), Theme::text(), Theme::muted(), false};
    switch (status) {
    // This is the only case whose mini look is warm and whose row style ends in true. It is also
    // the only case that uses orange tiles for both tile styles.
    case TrainStatus::ferrovel:
        return {text,
            {Theme::emberBg(), Theme::emberLn(), TileStyle::orange(), TileStyle::orange(),
                Palette::emberSoft.colour(), 1.0, true},
            {Theme::ember(), Theme::emberDk(), Theme::emberHi(), true}};
    case TrainStatus::cancelled:
        return {text,
            {Theme::redBg(), Theme::redLn(), darkWith(Palette::redSoft.colour()), TileStyle::red(),
                Theme::muted(), 1.0, false},
            {Theme::redTile(), Palette::redSoft.colour(), Theme::redFg(), false}};
    // Departed and stopped are the only looks with a number below 1.0 (0.55 and 0.6) where every
    // other status has 1.0.
    case TrainStatus::departed:
        return {text,
            {Theme::panel(), Theme::line(), TileStyle::dark(), darkWith(Theme::greenFg()), Theme::muted(),
                0.55, false},
            plainMini};
    case TrainStatus::stopped:
        return {text,
            {Theme::panel(), Theme::line(), TileStyle::dark(), darkWith(Theme::muted()), Theme::muted(), 0.6,
                false},
            plainMini};
    case TrainStatus::boarding:
        return {text,
            {Theme::panel(), Theme::line(), TileStyle::dark(), darkWith(Palette::amberSoft.colour()),
                Theme::muted(), 1.0, false},
            plainMini};
    case TrainStatus::onTime:
        // On-time leaves the switch and takes the plain look after it, as does any value the cases
        // do not name.
        break;
    }
    return {text,
        {Theme::panel(), Theme::line(), TileStyle::dark(), TileStyle::dark(), Theme::muted(), 1.0, false},
        plainMini};
}

} // namespace

const StatusLook& statusLook(TrainStatus status)
{
    // One entry per status, in the enum's order, built once on first use; stopped is the last status.
    constexpr std::size_t count = static_cast<std::size_t>(TrainStatus::stopped) + 1;
    static const std::array<StatusLook, count> looks = [] {
        std::array<StatusLook, count> all;
        for (std::size_t i = 0; i < count; ++i)
            all[i] = lookOf(static_cast<TrainStatus>(i));
        return all;
    }();
    // at() throws std::out_of_range for a status numbered beyond stopped, instead of reading past
    // the array.
    return looks.at(static_cast<std::size_t>(status));
}

} // namespace ferrovel
