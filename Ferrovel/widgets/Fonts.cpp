#include "widgets/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace ferrovel::Fonts {

namespace {

QFont sized(QFont font, int pixels, QFont::Weight weight, qreal tracking)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    if (tracking != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

} // namespace

QFont system(int pixels, QFont::Weight weight, qreal tracking)
{
    return sized(QApplication::font(), pixels, weight, tracking);
}

QFont mono(int pixels, QFont::Weight weight, qreal tracking)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    return sized(font, pixels, weight, tracking);
}

} // namespace ferrovel::Fonts
