#pragma once

#include "core/Clock.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

class QDBusServiceWatcher;

namespace ferrovel {

// Waits, without blocking the event loop, until a StatusNotifier host is known on the session bus, or gives
// up after a while. Qt picks its tray backend once per process, at the first tray icon: made before the
// panel's host is up (usual for a launch at login) the icon would fall back to XEmbed for good.
class TrayHostWait final : public QObject
{
    Q_OBJECT

public:
    static constexpr Ms patienceMs = 3000;

    TrayHostWait(
        Clock& clock, QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~TrayHostWait() override;

    // Starts waiting; done() follows exactly once, possibly before start returns to the event loop.
    void start();

signals:
    // hostFound: a StatusNotifier host is registered; false after the wait ran out or without a bus.
    void done(bool hostFound);

private slots:
    void askWatcher();

private:
    void finish(bool hostFound);

    Clock& clock_;
    QDBusConnection bus_;
    std::unique_ptr<Timer> deadline_;
    QDBusServiceWatcher* serviceWatcher_ = nullptr;
    bool finished_ = false;
};

} // namespace ferrovel
