#pragma once

#include "tiles/TileStyle.h"

#include <QColor>
#include <QString>

namespace ferrovel {

// How a board row looks, chosen by its status word alone: an agent waiting is orange and blinks, a failure
// is red, finished runs fade back, everything else is plain.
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

    static RowStyle forStatus(const QString& status);
};

} // namespace ferrovel
