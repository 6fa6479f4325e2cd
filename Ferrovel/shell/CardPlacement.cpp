#include "shell/CardPlacement.h"

#include <algorithm>

namespace ferrovel {

namespace {

// Room between the card and the panel or pointer it opens from.
constexpr int gap = 4;

} // namespace

QPoint placeCard(QSize card, std::optional<QRect> anchor, const QRect& available)
{
    QPoint at;
    if (!anchor) {
        at = {available.right() + 1 - card.width() - gap, available.top() + gap};
    } else {
        const QPoint centre = anchor->center();
        at.setX(centre.x() - card.width() / 2);
        if (centre.y() < available.center().y())
            at.setY(anchor->bottom() + 1 + gap);
        else
            at.setY(anchor->top() - gap - card.height());
    }
    // Clamped to the left and top last, so that a card larger than the screen shows its top-left part.
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - card.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - card.height())));
    return at;
}

} // namespace ferrovel
