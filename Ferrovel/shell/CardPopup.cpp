#include "shell/CardPopup.h"

#include "card/MenuCard.h"
#include "core/BoardRow.h"
#include "shell/AccessibleWindows.h"
#include "shell/CardPlacement.h"
#include "theme/Theme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace ferrovel {

CardPopup::CardPopup(const AppParts& parts, const AppActions& actions, GoToTerminal goToTerminal)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CardPopup"));
    // Never shown by a popup; it is the window's name for screen readers and tests.
    setWindowTitle(tr("Ferrovel card"));
    markAccessiblePopupWindow(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // A card action closes the card first, then acts: the action may open a window the popup would cover.
    GoToTerminal closingFirst;
    if (goToTerminal) {
        closingFirst = [this, action = std::move(goToTerminal)](const BoardRow& row) {
            const BoardRow target = row;
            close();
            action(target);
        };
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::panel());
    palette.setColor(QPalette::WindowText, Theme::text());
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MenuCard* card = makeMenuCard(parts, actions, std::move(closingFirst), this);
    connect(card, &MenuCard::actionChosen, this, &QWidget::close);
    layout->addWidget(card);
}

void CardPopup::popUp(std::optional<QRect> anchor)
{
    adjustSize();
    QScreen* screen = anchor ? QGuiApplication::screenAt(anchor->center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    move(placeCard(size(), anchor, available));
    show();
    activateWindow();
}

void CardPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardPopup::mousePressEvent(QMouseEvent* event)
{
    // A popup sees the press that lands outside it first; Qt closes it right after this handler.
    if (!rect().contains(event->position().toPoint()))
        outsideClick_ = true;
    QWidget::mousePressEvent(event);
}

void CardPopup::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closedByUser(outsideClick_);
}

void CardPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panel());
    painter.setPen(Theme::line());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace ferrovel
