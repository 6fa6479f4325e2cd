#pragma once

#include "board/RowStyle.h"
#include "core/TrainStatus.h"

#include <QColor>
#include <QString>

namespace ferrovel {

// How a train of one status looks in the card's short list: the platform badge, its character, the status
// word, and whether the row stands on the warm background.
struct MiniRowLook
{
    QColor badgeFill;
    QColor badgeInk;
    QColor statusInk;
    bool warm = false;

    bool operator==(const MiniRowLook&) const = default;
};

// Everything a status decides about how a train is drawn, on the board and in the card alike: an agent
// waiting is orange and blinks, a failure is red, finished runs fade back, everything else is plain.
struct StatusLook
{
    // The status word on the tiles and in the card.
    QString text;
    RowStyle row;
    MiniRowLook mini;
};

const StatusLook& statusLook(TrainStatus status);

} // namespace ferrovel
