/*
 * Paints a 16-unit symbol into a cached pixmap, taken from the icon theme when it has themeName
 * and otherwise drawn as a speaker, then floods it with the ink so only the shape's alpha remains.
 * paintEvent centres that pixmap in the widget and mirrors it in right-to-left layouts.
 */
#include "settings/SymbolIcon.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace ferrovel {

SymbolIcon::SymbolIcon(const QString& themeName, Fallback fallback, const QColor& ink, QWidget* parent)
    : QWidget(parent)
    , themeName_(themeName)
    , fallback_(fallback)
    , ink_(ink)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

bool SymbolIcon::usesThemeIcon() const
{
    return QIcon::hasThemeIcon(themeName_);
}

QPixmap SymbolIcon::pixmap(qreal devicePixelRatio) const
{
    // The cache is reused only at a matching pixel ratio; a new ratio redraws and replaces it, and
    // nothing else clears it.
    if (!cache_.isNull() && qFuzzyCompare(cache_.devicePixelRatio(), devicePixelRatio))
        return cache_;
    // Device pixels are logical units times the ratio: at ratio 2 the pixmap is 32 by 32 and still
    // covers 16 logical units.
    QPixmap out(QSize(size, size) * devicePixelRatio);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (usesThemeIcon()) {
        // Symbolic icons come in the theme's own colour; only their shape is kept.
        painter.drawPixmap(QRectF(0, 0, size, size),
            QIcon::fromTheme(themeName_).pixmap(QSize(size, size), devicePixelRatio), QRectF());
    } else {
        // A speaker: a small box and its cone, then the waves, in a 16-unit square.
        QPainterPath speaker;
        speaker.moveTo(1.5, 6);
        speaker.lineTo(4.5, 6);
        speaker.lineTo(8.5, 2.5);
        speaker.lineTo(8.5, 13.5);
        speaker.lineTo(4.5, 10);
        speaker.lineTo(1.5, 10);
        speaker.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(speaker);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap));
        const int waves = fallback_ == Fallback::volumeLow ? 1 : 3;
        for (int i = 0; i < waves; ++i) {
            const qreal r = 2.5 + 2.2 * i;
            // Each arc is centred on the cone's midpoint at (8.5, 8) with radii 2.5, 4.7 and 6.9;
            // Qt angles are sixteenths of a degree, so each spans 100 degrees from -50, opening to
            // the right.
            painter.drawArc(QRectF(8.5 - r, 8 - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
        }
    }
    // SourceIn keeps each pixel's alpha and replaces its colour with ink, so theme icon and
    // fallback alike come out in the one ink.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), ink_);
    painter.end();
    cache_ = out;
    return cache_;
}

void SymbolIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap icon = pixmap(devicePixelRatioF());
    const QPointF at((width() - size) / 2.0, (height() - size) / 2.0);
    if (isRightToLeft()) {
        // A speaker faces the way the text reads.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    painter.drawPixmap(at, icon);
}

} // namespace ferrovel
