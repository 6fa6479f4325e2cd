/*
 * Draws a fixed-size voice indicator: a coloured dot followed by muted text, both centred on the
 * widget's vertical middle. The size hint is the dot, the gap and the text's advance wide, and one
 * line of the font tall. setState ignores repeated states, keeps the accessible name equal to the
 * text, and asks for new geometry only when the text's character count changes.
 */
#include "board/VoiceIndicator.h"

#include "theme/Theme.h"
#include "widgets/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ferrovel {

namespace {

constexpr qreal dotSize = 6;
constexpr qreal gap = 6;

QFont textFont()
{
    return Fonts::mono(11, QFont::Normal, 1.3);
}

} // namespace

VoiceIndicator::VoiceIndicator(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VoiceIndicator::setState(const QString& text, const QColor& dot)
{
    if (text == text_ && dot == dot_)
        return;
    // Only a change in character count triggers updateGeometry. A new text of the same length
    // keeps the size the layout already gave the widget.
    const bool resized = text.size() != text_.size();
    text_ = text;
    dot_ = dot;
    setAccessibleName(text_);
    if (resized)
        updateGeometry();
    update();
}

QSize VoiceIndicator::sizeHint() const
{
    const QFontMetricsF m(textFont());
    return {int(std::ceil(dotSize + gap + m.horizontalAdvance(text_))), int(std::ceil(m.height()))};
}

void VoiceIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal mid = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot_);
    // The dot's centre is the widget's vertical middle, whatever height the layout gives it.
    painter.drawEllipse(QRectF(0, mid - dotSize / 2, dotSize, dotSize));
    const QFontMetricsF m(textFont());
    painter.setFont(textFont());
    painter.setPen(Theme::muted());
    // The baseline is mid − height/2 + ascent, which centres the text's line box on the same
    // middle as the dot.
    painter.drawText(QPointF(dotSize + gap, mid - m.height() / 2 + m.ascent()), text_);
}

} // namespace ferrovel
