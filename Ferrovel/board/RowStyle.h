#pragma once

#include "tiles/TileStyle.h"

#include <QColor>

namespace ferrovel {

// How a board row looks: its box, its two tiles, its second line, how far it fades back and whether its
// status blinks. Each status has one (statusLook).
struct RowStyle
{
    QColor bg;
    QColor line;
    TileStyle platform;
    TileStyle status;
    QColor subFg;
    qreal opacity = 1.0;
    bool blink = false;

    bool operator==(const RowStyle&) const = default;
};

} // namespace ferrovel
