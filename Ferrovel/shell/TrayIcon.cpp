#include "shell/TrayIcon.h"

#include "drawing/MenuBarIcon.h"
#include "platform/QtText.h"
#include "shell/AppActions.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace ferrovel {

namespace {

// Hosts that tint their icons (Plasma, GNOME's AppIndicator) find the installed symbolic icon by the
// icon's name and draw it in the panel's own text colour. Hosts that show our pixels (XEmbed trays such
// as tint2, and StatusNotifier hosts that take the pixmap) get a ticket that reads on any panel. The
// desktop palette's text colour says nothing about the panel's: it drew black tickets on dark panels.
QIcon iconFor(const MenuIconState& state)
{
    return MenuBarIcon::trayImage(state);
}

} // namespace

TrayIcon::TrayIcon(const AppActions& actions, QObject* parent)
    : QObject(parent)
    , tray_(new QSystemTrayIcon(this))
    , menu_(new QMenu())
{
    menu_->addAction(actions.openBoard());
    menu_->addAction(actions.mute());
    menu_->addAction(actions.settings());
    menu_->addSeparator();
    menu_->addAction(actions.quit());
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
    // Qt's StatusNotifier item asks the session bus, the first time it is given an icon without a theme
    // name, whether the host reads icons only from files: three blocking round trips, once per process.
    // Left to itself it asks when the board first turns red or grey, which is when a flood of events
    // arrives, and holds up that batch. The item is shown with a nameless copy of its icon so that the
    // question is asked now, at start-up, and then given its own.
    const QIcon named = tray_->icon();
    tray_->setIcon(QIcon(named.pixmap(QSize(22, 22))));
    tray_->show();
    tray_->setIcon(named);
}

QString TrayIcon::toolTip(const MenuIconState& state)
{
    const QString n = state.platform ? QString::number(*state.platform) : QString();
    switch (state.kind) {
    case MenuIconState::Kind::running:
        return n.isEmpty() ? tr("Ferrovel, running") : tr("Ferrovel, platform %1 running").arg(n);
    case MenuIconState::Kind::needsYou:
        return n.isEmpty() ? tr("Ferrovel, an agent needs you") : tr("Ferrovel, agent %1 needs you").arg(n);
    case MenuIconState::Kind::cancelled:
        return n.isEmpty() ? tr("Ferrovel, cancelled") : tr("Ferrovel, platform %1 cancelled").arg(n);
    case MenuIconState::Kind::idle:
        break;
    }
    return tr("Ferrovel, idle");
}

bool TrayIcon::showState(const MenuIconState& state)
{
    if (last_ == state)
        return false;
    last_ = state;
    tray_->setIcon(iconFor(state));
    tray_->setToolTip(toolTip(state));
    return true;
}

std::optional<QRect> TrayIcon::geometry() const
{
    const QRect rect = tray_->geometry();
    if (!rect.isValid() || rect.isEmpty())
        return std::nullopt;
    return rect;
}

} // namespace ferrovel
