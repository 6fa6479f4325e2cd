#pragma once

#include <QColor>

namespace ferrovel {

// The colours of a tile: the upper half, the lower half and the character.
struct TileStyle
{
    QColor top;
    QColor bottom;
    QColor fg;

    bool operator==(const TileStyle&) const = default;

    static const TileStyle& dark();
    static const TileStyle& clock();
    static const TileStyle& orange();
    static const TileStyle& red();
    static const TileStyle& quiet();
};

} // namespace ferrovel
