/*
 * Maps a row's status text to the look of its row: box colours, platform and status tiles, the
 * second line's colour, an opacity and whether the status blinks. The text is compared with the
 * raw value of each known TrainStatus in turn, and any other text gets the plain dark row.
 */
#include "board/RowStyle.h"

#include "core/TrainStatus.h"
#include "theme/Theme.h"

namespace ferrovel {

namespace {

// The dark tile with another character colour.
TileStyle darkWith(const QColor& fg)
{
    TileStyle style = TileStyle::dark();
    style.fg = fg;
    return style;
}

bool is(const QString& status, TrainStatus which)
{
    const std::string_view raw = rawValue(which);
    // The view carries its own size, so the bytes are converted with that length as UTF-8 instead
    // of relying on a terminator.
    return status == QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace

RowStyle RowStyle::forStatus(const QString& status)
{
    const QColor warm(255, 180, 143);
    // Fields follow RowStyle's order: bg, line, platform, status, subFg, opacity, blink. Only this
    // status sets blink.
    if (is(status, TrainStatus::ferrovel))
        return {
            Theme::emberBg(), Theme::emberLn(), TileStyle::orange(), TileStyle::orange(), warm, 1.0, true};
    if (is(status, TrainStatus::cancelled))
        return {Theme::redBg(), Theme::redLn(), darkWith(QColor(255, 138, 124)), TileStyle::red(),
            Theme::muted(), 1.0, false};
    // Departed and stopped rows fade back to 0.55 and 0.6.
    if (is(status, TrainStatus::departed))
        return {Theme::panel(), Theme::line(), TileStyle::dark(), darkWith(Theme::greenFg()), Theme::muted(),
            0.55, false};
    if (is(status, TrainStatus::stopped))
        return {Theme::panel(), Theme::line(), TileStyle::dark(), darkWith(Theme::muted()), Theme::muted(),
            0.6, false};
    if (is(status, TrainStatus::boarding))
        return {Theme::panel(), Theme::line(), TileStyle::dark(), darkWith(QColor(255, 210, 122)),
            Theme::muted(), 1.0, false};
    return {Theme::panel(), Theme::line(), TileStyle::dark(), TileStyle::dark(), Theme::muted(), 1.0, false};
}

} // namespace ferrovel
