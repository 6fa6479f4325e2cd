#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace ferrovel::TrainGlyph {

// The pictogram of a train seen from the front, defined in a 10 × 12 box with y growing downwards.
inline constexpr QSizeF viewBox {10.0, 12.0};
inline constexpr qreal strokeWidth = 1.1;

// Body, windscreen edge and the two legs, in view-box units. Always stroked.
QPainterPath outline();
// The two headlights, in view-box units. Always filled.
QPainterPath lights();

// The scale that fits the view box into rect while keeping its proportions.
qreal scaleFor(const QRectF& rect);

// Draws the glyph centred in rect (in the painter's current coordinates, y down as usual in Qt) with
// round caps and joins and a line width of max(minLine, strokeWidth × scale). The painter's state is
// left as it was found.
void draw(QPainter& painter, const QRectF& rect, const QColor& ink, qreal minLine);

} // namespace ferrovel::TrainGlyph
