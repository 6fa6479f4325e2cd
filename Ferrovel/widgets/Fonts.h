#pragma once

#include <QFont>

// The two faces the views use and the one scale every size follows. Sizes are written in logical pixels as
// the layouts were drawn at the usual desktop font (10 points); a desktop set to a larger font grows them
// all by the same factor, so text, tiles and the boxes around them keep their proportions.
namespace ferrovel::Fonts {

// The application font's point size that the drawn sizes stand for, and below which nothing shrinks: the
// layouts hold no smaller text than they were drawn with.
inline constexpr qreal usualPointSize = 10.0;

// How much larger than usual the application font is: 1 up to the usual size, 1.2 at 12 points.
qreal scale();
// A length drawn at the usual font, at the application font's scale.
qreal scaled(qreal length);
int scaled(int length);

// The desktop's interface font; tracking is extra space between letters. Both in drawn logical pixels.
QFont system(qreal pixels, QFont::Weight weight = QFont::Normal, qreal tracking = 0.0);
// The desktop's fixed-width font.
QFont mono(qreal pixels, QFont::Weight weight = QFont::Normal, qreal tracking = 0.0);

} // namespace ferrovel::Fonts
