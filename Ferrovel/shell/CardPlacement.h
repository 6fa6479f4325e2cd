#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace ferrovel {

// Where the card's top-left corner goes. The anchor is the tray icon's rectangle when the tray tells it, else
// the pointer as a point. The card hangs below an anchor in the upper half of the screen and stands above
// one in the lower half, centred on it; with no anchor it sits at the top right. It never leaves available.
QPoint placeCard(QSize card, std::optional<QRect> anchor, const QRect& available);

} // namespace ferrovel
