#pragma once

namespace ferrovel {

// Where the four columns of a board row lie, worked out here alone for the rows and for the headings over
// them. The time, platform and status columns hold their tiles and grow with them; the destination takes
// what is left. Edges are in the row's own coordinates.
struct Columns
{
    // The gap between two tiles of the time and of the status.
    static constexpr int tileSpacing = 2;

    int time;
    int destination;
    int destinationEnd;
    int platform;
    int status;

    // The columns of a row this wide.
    static Columns of(int rowWidth);

    // The space inside the row's box around its columns, and between two columns.
    static int padX();
    static int padY();
    static int gap();
    // Five small tiles, one platform tile with room beside it, nine medium tiles.
    static int timeWidth();
    static int platformWidth();
    static int statusWidth();
    static int statusHeight();
    // The narrowest row that still gives the destination this much room.
    static int rowWidth(int destinationWidth);
};

} // namespace ferrovel
