/*
 * Draws one fixed line of text in a monospaced orange face with a half-transparent glow, and
 * caches the result as a pixmap. The size hint is the text's own extent. The cached image adds an
 * 8-point margin on every side for the glow, and it is rebuilt only when there is none yet or the
 * pixel ratio has changed.
 */
#include "board/LedText.h"

#include "board/Glow.h"
#include "widgets/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ferrovel {

namespace {

// Room for the glow around the text.
constexpr int margin = 8;

} // namespace

const QColor& LedText::colour()
{
    static const QColor orange(255, 166, 77);
    return orange;
}

LedText::LedText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
{
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont LedText::font()
{
    return Fonts::mono(17, QFont::Normal, 2.4);
}

QSize LedText::sizeHint() const
{
    const QFontMetricsF m(font());
    return {int(std::ceil(m.horizontalAdvance(text_))), int(std::ceil(m.height()))};
}

void LedText::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    if (picture_.isNull() || picture_.devicePixelRatio() != dpr) {
        const QSize size = sizeHint() + QSize(2 * margin, 2 * margin);
        QImage shape(
            qCeil(size.width() * dpr), qCeil(size.height() * dpr), QImage::Format_ARGB32_Premultiplied);
        shape.setDevicePixelRatio(dpr);
        shape.fill(Qt::transparent);
        {
            QPainter painter(&shape);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setFont(font());
            painter.setPen(colour());
            painter.drawText(QPointF(margin, margin + QFontMetricsF(font()).ascent()), text_);
        }
        QColor glow = colour();
        glow.setAlphaF(0.5f);
        picture_ = QPixmap::fromImage(Glow::withGlow(shape, glow, 4));
    }
    QPainter painter(this);
    // Shifting the picture back by the margin puts the text at x 0 and centres it vertically. The
    // painter clips any glow that falls outside the widget.
    painter.drawPixmap(QPointF(-margin, (height() - sizeHint().height()) / 2.0 - margin), picture_);
}

} // namespace ferrovel
