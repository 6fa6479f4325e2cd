#pragma once

#include "core/MenuIconState.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace ferrovel {

class AppActions;

// The tray item: the ticket icon of the board's state, its accessible text as tool tip, a left click and
// the menu. Main thread only.
class TrayIcon final : public QObject
{
    Q_OBJECT

public:
    // The menu offers the shared actions, so every command is in reach on hosts that only show menus.
    explicit TrayIcon(const AppActions& actions, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether some tray (a StatusNotifier host or an XEmbed tray) can show an icon now.
    static bool isAvailable();
    // The icon's tool tip, which screen readers read: the state in the user's language (in English it is
    // the state's accessibility text).
    static QString toolTip(const MenuIconState& state);

    void show();
    // Shows state; draws only when it differs from the state shown last. True when it drew.
    bool showState(const MenuIconState& state);
    QMenu& menu() const { return *menu_; }
    // The icon's place on screen, when the tray tells it (XEmbed does, StatusNotifier hosts do not).
    std::optional<QRect> geometry() const;

    const std::optional<MenuIconState>& lastState() const { return last_; }

signals:
    // A left click (an Activate from a StatusNotifier host).
    void clicked();

private:
    QSystemTrayIcon* tray_;
    QMenu* menu_;
    std::optional<MenuIconState> last_;
};

} // namespace ferrovel
