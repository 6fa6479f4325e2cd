#pragma once

#include <QFont>

// The board's two faces: the desktop's UI font and its fixed-width font. Sizes are in device-independent
// pixels (the board's points), tracking is extra space after every character in the same unit.
namespace ferrovel::BoardFonts {

QFont ui(qreal pixelSize, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
QFont mono(qreal pixelSize, qreal tracking = 0);

} // namespace ferrovel::BoardFonts
