#include "tiles/TileStyle.h"

namespace ferrovel {

const TileStyle& TileStyle::dark()
{
    static const TileStyle style {QColor(35, 35, 38), QColor(28, 28, 31), QColor(216, 211, 198)};
    return style;
}

const TileStyle& TileStyle::clock()
{
    static const TileStyle style {QColor(35, 35, 38), QColor(28, 28, 31), QColor(243, 234, 210)};
    return style;
}

const TileStyle& TileStyle::orange()
{
    static const TileStyle style {QColor(255, 138, 74), QColor(242, 118, 58), QColor(26, 13, 6)};
    return style;
}

const TileStyle& TileStyle::red()
{
    static const TileStyle style {QColor(201, 58, 47), QColor(180, 50, 42), QColor(255, 244, 238)};
    return style;
}

const TileStyle& TileStyle::quiet()
{
    static const TileStyle style {QColor(35, 35, 38), QColor(28, 28, 31), QColor(127, 217, 160)};
    return style;
}

} // namespace ferrovel
