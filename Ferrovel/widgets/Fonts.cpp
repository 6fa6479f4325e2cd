#include "widgets/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace ferrovel::Fonts {

namespace {

QFont sized(QFont font, qreal pixels, QFont::Weight weight, qreal tracking)
{
    font.setPixelSize(std::max(1, qRound(scaled(pixels))));
    font.setWeight(weight);
    font.setItalic(false);
    if (tracking != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, scaled(tracking));
    return font;
}

} // namespace

qreal scale()
{
    // Asked for every size of every view; the answer changes only with the application font.
    static QFont seen;
    static qreal factor = 1.0;
    static bool known = false;
    const QFont font = QGuiApplication::font();
    if (!known || font != seen) {
        // QFontInfo answers in points even for a font set in pixels.
        const qreal points = QFontInfo(font).pointSizeF();
        factor = std::max<qreal>(1.0, points / usualPointSize);
        seen = font;
        known = true;
    }
    return factor;
}

qreal scaled(qreal length)
{
    return length * scale();
}

int scaled(int length)
{
    return static_cast<int>(std::lround(length * scale()));
}

QFont system(qreal pixels, QFont::Weight weight, qreal tracking)
{
    return sized(QGuiApplication::font(), pixels, weight, tracking);
}

QFont mono(qreal pixels, QFont::Weight weight, qreal tracking)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return sized(font, pixels, weight, tracking);
}

} // namespace ferrovel::Fonts
