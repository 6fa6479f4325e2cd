#pragma once

#include <QColor>
#include <QImage>

// A soft shadow around a drawn shape, as the ticker's light and text wear it. The glow of an image is its
// alpha blurred by a Gaussian of half the radius (three box passes) and tinted in one colour, so a caller
// draws it first and the shape over it. Leave a margin of about twice the radius around the shape.
namespace ferrovel::Glow {

QImage of(const QImage& shape, const QColor& colour, qreal radius);

// The shape with its glow under it, in an image of the same size and device pixel ratio.
QImage withGlow(const QImage& shape, const QColor& colour, qreal radius);

} // namespace ferrovel::Glow
