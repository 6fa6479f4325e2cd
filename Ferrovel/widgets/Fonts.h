#pragma once

#include <QFont>

// The two faces the views use, sized in logical pixels: a size of 14 is 14 device-independent pixels
// whatever the screen's dots per inch, so the layouts keep the proportions they were drawn with.
namespace ferrovel::Fonts {

// The desktop's interface font; tracking is extra space between letters, in logical pixels.
QFont system(int pixels, QFont::Weight weight = QFont::Normal, qreal tracking = 0.0);
// The desktop's fixed-width font.
QFont mono(int pixels, QFont::Weight weight = QFont::Normal, qreal tracking = 0.0);

} // namespace ferrovel::Fonts
