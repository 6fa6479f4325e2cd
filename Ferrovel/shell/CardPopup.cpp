#include "shell/CardPopup.h"

#include "core/BoardRow.h"
#include "shell/CardPlacement.h"
#include "theme/Theme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace ferrovel {

CardPopup::CardPopup(const CardActions& actions, FloatOnTop& floatOnTop)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CardPopup"));
    // Never shown by a popup; it names the window for accessibility tools and tests.
    setWindowTitle(QStringLiteral("Ferrovel card"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A card action closes the card first, then acts: the action may open a window the popup would cover.
    auto closingFirst = [this](std::function<void()> action) {
        return [this, action = std::move(action)] {
            close();
            if (action)
                action();
        };
    };
    CardActions wrapped {
        .openBoard = closingFirst(actions.openBoard),
        .toggleMute = closingFirst(actions.toggleMute),
        .openSettings = closingFirst(actions.openSettings),
        .quit = closingFirst(actions.quit),
    };
    if (actions.goToTerminal) {
        wrapped.goToTerminal = [this, action = actions.goToTerminal](const BoardRow& row) {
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
    layout->addWidget(makeMenuCard(wrapped, floatOnTop, this));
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
