/*
 * Computes the geometry of a board row from tile metrics and scaled padding. The time and status
 * widths are whole runs of tiles with 2-point gaps between them. of() places the time column from
 * the left edge and the status and platform columns from the right, leaving the destination in
 * between.
 */
#include "board/Columns.h"

#include "tiles/TileSize.h"
#include "widgets/Fonts.h"

namespace ferrovel {

namespace {

int rowOf(TileSize size, int count)
{
    // n tiles have n − 1 gaps; for example, five tiles of width 10 give 5 × 10 + 4 × 2 = 58.
    return count * metrics(size).width + (count - 1) * Columns::tileSpacing;
}

} // namespace

int Columns::padX()
{
    return Fonts::scaled(20);
}

int Columns::padY()
{
    return Fonts::scaled(12);
}

int Columns::gap()
{
    return Fonts::scaled(28);
}

int Columns::timeWidth()
{
    return rowOf(TileSize::small, 5);
}

int Columns::platformWidth()
{
    return Fonts::scaled(44);
}

int Columns::statusWidth()
{
    return rowOf(TileSize::medium, 9);
}

int Columns::statusHeight()
{
    return metrics(TileSize::medium).height;
}

int Columns::rowWidth(int destinationWidth)
{
    return 2 * padX() + timeWidth() + platformWidth() + statusWidth() + 3 * gap() + destinationWidth;
}

Columns Columns::of(int rowWidth)
{
    const int time = padX();
    const int status = rowWidth - padX() - statusWidth();
    const int platform = status - gap() - platformWidth();
    return {time, time + timeWidth() + gap(), platform - gap(), platform, status};
}

} // namespace ferrovel
