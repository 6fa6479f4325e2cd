/*
 * Scales each drawn dimension by the application font's factor, rounded to whole pixels.
 */
#include "tiles/TileSize.h"

#include "widgets/Fonts.h"

namespace ferrovel {

TileMetrics metrics(TileSize size)
{
    const TileMetrics drawn = drawnMetrics(size);
    return {Fonts::scaled(drawn.width), Fonts::scaled(drawn.height), Fonts::scaled(drawn.fontSize)};
}

} // namespace ferrovel
