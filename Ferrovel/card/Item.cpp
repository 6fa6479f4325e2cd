/*
 * Paints a full-width menu line as a button: a rounded tile fill when lit, then the title cut at
 * its right end, in plain or muted ink. Enter and leave events track hover. Enter or Return clicks
 * the button, which runs the stored action.
 */
#include "card/Item.h"

#include "theme/Theme.h"
#include "widgets/Fonts.h"

#include <QKeyEvent>
#include <QPainter>

namespace ferrovel {

Item::Item(const QString& title, bool dim, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , dim_(dim)
{
    setText(title);
    setFont(Fonts::system(14));
    // Reached by Tab and the arrows; a click does not leave a lit line behind it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover, true);
    // The action is moved into the lambda; an empty function makes a click do nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize Item::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 2 * padX, fm.height() + 2 * padY};
}

QSize Item::minimumSizeHint() const
{
    // The width may shrink to the padding alone, since paintEvent cuts the title to whatever room
    // is left.
    return {2 * padX, sizeHint().height()};
}

void Item::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (isLit()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::tile());
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    painter.setFont(font());
    painter.setPen(dim_ ? Theme::muted() : Theme::text());
    const QRect label = rect().adjusted(padX, 0, -padX, 0);
    const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, label.width());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeading, shown);
}

void Item::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is ignored, so holding Enter runs the action once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Item::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Item::leaveEvent(QEvent* event)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace ferrovel
