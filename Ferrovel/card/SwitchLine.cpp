/*
 * Lays out a menu line whose title the line paints itself, while a child EmberSwitch sits at the
 * trailing end, placed by resizeEvent. An event filter on the switch repaints the line when the
 * switch gains or loses focus, and paintEvent then fills the line with the tile colour.
 */
#include "card/SwitchLine.h"

#include "theme/EmberSwitch.h"
#include "theme/Theme.h"
#include "widgets/Fonts.h"

#include <QMouseEvent>
#include <QPainter>

namespace ferrovel {

SwitchLine::SwitchLine(const QString& title, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , switch_(new EmberSwitch(QString(), clock, this))
{
    setFont(Fonts::system(14));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The switch draws no title of its own, so assistive technology gets the line's title as its name.
    switch_->setAccessibleName(title);
    switch_->setFocusPolicy(Qt::TabFocus);
    switch_->installEventFilter(this);
    setFocusProxy(switch_);
}

bool SwitchLine::isLit() const
{
    // Lit exactly while the switch has focus; the focus proxy sends focus given to the line to the
    // switch too.
    return switch_->hasFocus();
}

QSize SwitchLine::sizeHint() const
{
    const QFontMetrics fm(font());
    const QSize knob = switch_->sizeHint();
    return {padX + fm.horizontalAdvance(title_) + 12 + knob.width() + padX,
        std::max(fm.height(), knob.height()) + 2 * padY};
}

QSize SwitchLine::minimumSizeHint() const
{
    // The minimum leaves out the title, since paintEvent elides it to whatever width is left.
    return {2 * padX + switch_->sizeHint().width(), sizeHint().height()};
}

void SwitchLine::resizeEvent(QResizeEvent*)
{
    const QSize knob = switch_->sizeHint();
    // In right-to-left layouts the trailing end is the left edge, so the switch starts at padX;
    // otherwise it ends padX from the right. It is centred vertically either way.
    const int x = isRightToLeft() ? padX : width() - padX - knob.width();
    switch_->setGeometry(x, (height() - knob.height()) / 2, knob.width(), knob.height());
}

void SwitchLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (isLit()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::tile());
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    QRect label = rect().adjusted(padX, 0, -padX, 0);
    if (isRightToLeft())
        label.setLeft(switch_->geometry().right() + 12);
    else
        label.setRight(switch_->geometry().left() - 12);
    painter.setFont(font());
    painter.setPen(Theme::text());
    const QString shown = QFontMetrics(font()).elidedText(title_, Qt::ElideRight, label.width());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeading, shown);
}

void SwitchLine::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this widget the mouse grabber, so the matching release comes here.
    event->accept();
}

void SwitchLine::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the title flips the switch, as a click on the switch does.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        switch_->click();
}

bool SwitchLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == switch_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace ferrovel
