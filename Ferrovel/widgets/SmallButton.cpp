/*
 * Draws a fixed-size rounded button as wide as the wider of its current text and any reserved
 * text. The hover flag set by the enter and leave events, with the pressed and focus states, picks
 * the fill and border at paint time.
 */
#include "widgets/SmallButton.h"

#include "theme/Theme.h"
#include "widgets/Fonts.h"

#include <QKeyEvent>
#include <QPainter>

namespace ferrovel {

SmallButton::SmallButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFont(Fonts::system(12, QFont::Medium));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SmallButton::reserveText(const QString& text)
{
    // The width only grows: reserving a shorter text after a longer one keeps the longer width,
    // and updateGeometry makes the layout ask sizeHint again.
    reserved_ = std::max(reserved_, textWidth(text));
    updateGeometry();
}

int SmallButton::textWidth(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text);
}

QSize SmallButton::sizeHint() const
{
    // For example, a text 40 pixels wide with nothing wider reserved gives 40 + 2 * 10 = 60 wide
    // by 24 high.
    return {std::max(reserved_, textWidth(text())) + 2 * padding, height};
}

void SmallButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        painter.setOpacity(0.4);
    // Inset by half a pixel so the 1-pixel border falls on pixel centres instead of blurring
    // across two pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool lit = (hover_ || isDown()) && isEnabled();
    painter.setPen(QPen(hasFocus() ? Theme::emberHi() : Theme::lineHi(), 1.0));
    painter.setBrush(isDown() ? Theme::line() : (lit ? Theme::lineHi() : Theme::tile()));
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(Theme::text());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void SmallButton::keyPressEvent(QKeyEvent* event)
{
    // A push button answers Enter as well as Space, here as anywhere else on the desktop.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SmallButton::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SmallButton::leaveEvent(QEvent* event)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace ferrovel
