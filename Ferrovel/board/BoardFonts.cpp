/*
 * Builds the board's fonts from the desktop's general and fixed-width system fonts, each set to a
 * pixel size and weight, never italic, with optional absolute letter spacing.
 */
#include "board/BoardFonts.h"

#include <QFontDatabase>

namespace ferrovel::BoardFonts {

namespace {

QFont sized(QFont font, qreal pixelSize, QFont::Weight weight, qreal tracking)
{
    // The size is rounded and held to at least 1, so 0.4 still gives a 1-pixel font instead of an
    // invalid size.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    font.setItalic(false);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

} // namespace

QFont ui(qreal pixelSize, QFont::Weight weight, qreal tracking)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), pixelSize, weight, tracking);
}

QFont mono(qreal pixelSize, qreal tracking)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return sized(font, pixelSize, QFont::Normal, tracking);
}

} // namespace ferrovel::BoardFonts
