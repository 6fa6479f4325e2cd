#include "shell/TrayIcon.h"

#include "drawing/MenuBarIcon.h"
#include "platform/QtText.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace ferrovel {

namespace {

const QString muteText = QStringLiteral("Mute voice for 1 hour");
const QString unmuteText = QStringLiteral("Unmute voice");

// Hosts that tint their icons (Plasma, GNOME's AppIndicator) find the installed symbolic icon by the
// icon's name and draw it in the panel's own text colour. Hosts that show our pixels (XEmbed trays such
// as tint2, and StatusNotifier hosts that take the pixmap) get a ticket that reads on any panel. The
// desktop palette's text colour says nothing about the panel's: it drew black tickets on dark panels.
QIcon iconFor(const MenuIconState& state)
{
    return MenuBarIcon::trayImage(state);
}

} // namespace

TrayIcon::TrayIcon(TrayMenuActions actions, QObject* parent)
    : QObject(parent)
    , tray_(new QSystemTrayIcon(this))
    , menu_(new QMenu())
{
    auto add = [this](const QString& text, std::function<void()> action) {
        QAction* item = menu_->addAction(text);
        connect(item, &QAction::triggered, this, [action = std::move(action)] {
            if (action)
                action();
        });
        return item;
    };
    add(QStringLiteral("Open board"), std::move(actions.openBoard));
    muteAction_ = add(muteText, std::move(actions.toggleMute));
    add(QStringLiteral("Settings…"), std::move(actions.openSettings));
    menu_->addSeparator();
    add(QStringLiteral("Quit Ferrovel"), std::move(actions.quit));
    tray_->setContextMenu(menu_);

    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click on an XEmbed icon arrives as a Trigger first, which already toggled the card.
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
    showState(MenuIconState::idle());
}

TrayIcon::~TrayIcon()
{
    delete tray_;
    delete menu_;
}

bool TrayIcon::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::show()
{
    tray_->show();
}

bool TrayIcon::showState(const MenuIconState& state)
{
    if (last_ == state)
        return false;
    last_ = state;
    tray_->setIcon(iconFor(state));
    tray_->setToolTip(toQString(state.accessibilityText()));
    return true;
}

void TrayIcon::setMuted(bool muted)
{
    const QString& text = muted ? unmuteText : muteText;
    if (muteAction_->text() != text)
        muteAction_->setText(text);
}

std::optional<QRect> TrayIcon::geometry() const
{
    const QRect rect = tray_->geometry();
    if (!rect.isValid() || rect.isEmpty())
        return std::nullopt;
    return rect;
}

} // namespace ferrovel
