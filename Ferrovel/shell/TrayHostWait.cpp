/*
 * Waits for a StatusNotifier host by asking the watcher's IsStatusNotifierHostRegistered property
 * at three moments: right away, when the watcher service registers, and when it announces a new
 * host. A deadline timer bounds the wait. finish() is the single way out: finished_ turns away the
 * timer and late replies, and it stops all watching before emitting done.
 */
#include "shell/TrayHostWait.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace ferrovel {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

// The deadline timer is made here from the clock but only started in start().
TrayHostWait::TrayHostWait(Clock& clock, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , bus_(std::move(bus))
    , deadline_(clock.makeTimer())
{
}

TrayHostWait::~TrayHostWait() = default;

void TrayHostWait::start()
{
    // Without a bus, done(false) is emitted before start returns.
    if (!bus_.isConnected()) {
        finish(false);
        return;
    }
    serviceWatcher_
        = new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(serviceWatcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { askWatcher(); });
    // The watcher says so when a host comes up after the watcher itself.
    bus_.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostRegistered"),
        this, SLOT(askWatcher()));
    // The timer starts before the first question, so a quick positive answer finds it running and
    // cancels it.
    deadline_->start(patienceMs, [this] { finish(false); });
    askWatcher();
}

void TrayHostWait::askWatcher()
{
    if (finished_)
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // The call is asynchronous so the event loop keeps running; each question gets its own
    // watcher, which is deleted after its answer.
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *answer;
        // No watcher yet is not an answer: the service watcher calls again once one appears.
        if (reply.isValid() && reply.value().variant().toBool())
            finish(true);
    });
}

void TrayHostWait::finish(bool hostFound)
{
    if (finished_)
        return;
    finished_ = true;
    deadline_->cancel();
    // serviceWatcher_ is null only when start found no bus; clearing its list stops further
    // registration calls.
    if (serviceWatcher_)
        serviceWatcher_->setWatchedServices({});
    bus_.disconnect(watcherService, watcherPath, watcherService,
        QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(askWatcher()));
    emit done(hostFound);
}

} // namespace ferrovel
