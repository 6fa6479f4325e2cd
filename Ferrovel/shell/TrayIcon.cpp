#include "shell/TrayIcon.h"

#include "drawing/MenuBarIcon.h"
#include "platform/QtText.h"
#include "shell/AppActions.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

namespace ferrovel {

namespace {

// Line tickets drawn by hand take the desktop's text colour, which suits its panel on most desktops; the
// installed symbolic icons are preferred, since panels recolour those themselves.
QIcon iconFor(const MenuIconState& state)
{
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    const QIcon drawn = MenuBarIcon::image(state, ink);
    const QString name = MenuBarIcon::symbolicIconName(state);
    if (name.isEmpty())
        return drawn;
    return QIcon::fromTheme(name, drawn);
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

std::optional<QRect> TrayIcon::geometry() const
{
    const QRect rect = tray_->geometry();
    if (!rect.isValid() || rect.isEmpty())
        return std::nullopt;
    return rect;
}

} // namespace ferrovel
