/*
 * Builds the front view of a train as paths in view-box units and draws them into any rectangle
 * with one uniform scale, centred. scaleFor picks that scale, and draw maps both paths by it: the
 * outline is stroked and the lights are filled in the same ink.
 */
#include "drawing/TrainGlyph.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>

namespace ferrovel::TrainGlyph {

QPainterPath outline()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 0.8, 7.0, 8.2), 2.0, 2.0);
    path.moveTo(1.8, 4.4);
    path.lineTo(8.2, 4.4);
    path.moveTo(3.2, 9.2);
    path.lineTo(2.3, 11.2);
    path.moveTo(6.8, 9.2);
    path.lineTo(7.7, 11.2);
    return path;
}

QPainterPath lights()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QRectF(2.85, 6.25, 1.1, 1.1));
    path.addEllipse(QRectF(6.05, 6.25, 1.1, 1.1));
    return path;
}

qreal scaleFor(const QRectF& rect)
{
    // The smaller ratio keeps the whole box inside rect: for 20 × 12, height gives 1 and width 2,
    // so k is 1.
    return std::min(rect.height() / viewBox.height(), rect.width() / viewBox.width());
}

void draw(QPainter& painter, const QRectF& rect, const QColor& ink, qreal minLine)
{
    const qreal k = scaleFor(rect);
    // An empty rect, or one with a NaN side, draws nothing.
    if (!(k > 0))
        return;
    // Transform the paths rather than the painter, so the line width stays in the caller's units.
    QTransform toRect;
    toRect.translate(
        rect.center().x() - viewBox.width() / 2 * k, rect.center().y() - viewBox.height() / 2 * k);
    toRect.scale(k, k);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // At k = 1 the width is 1.1, unless minLine is larger, such as 1.5.
    QPen pen(ink, std::max(minLine, strokeWidth * k), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(toRect.map(outline()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(toRect.map(lights()));
    painter.restore();
}

} // namespace ferrovel::TrainGlyph
