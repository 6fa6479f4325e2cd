#include "notify/Notifier.h"

#include "core/CallNotification.h"
#include "platform/QtText.h"
#include "platform/StationLogSink.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace ferrovel {
namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

Notifier::Notifier(LogSink& log, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , log_(log)
    , bus_(bus)
{
    // The server sends these to the connection that posted, so listen on that same connection.
    bus_.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    bus_.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

Notifier& Notifier::shared()
{
    // Lives as long as the process: the bus may call into it until the very end.
    static Notifier* instance = new Notifier(StationLogSink::shared());
    return *instance;
}

void Notifier::post(const std::vector<Candidate>& batch)
{
    // All our notifications share CallNotification::identifier; on this desktop that is the replaces_id
    // chain.
    const auto content = CallNotification::content(batch);
    if (!content)
        return;
    postContent(toQString(content->title), toQString(content->body));
}

void Notifier::requestPermission()
{
    QDBusMessage ask
        = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QStringList> reply = *done;
        if (reply.isError())
            log_.write("notifications not allowed: " + toStdString(reply.error().message()));
        else
            log_.write("notifications allowed");
    });
}

void Notifier::postContent(const QString& title, const QString& body)
{
    if (inFlight_)
        queued_ = std::make_pair(title, body);
    else
        send(title, body);
    log_.write("NOTIFY: " + toStdString(title));
}

void Notifier::send(const QString& title, const QString& body)
{
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("ferrovel"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(1)));
    const QStringList actions {QStringLiteral("default"), QStringLiteral("Open")};
    notify << QStringLiteral("Ferrovel") << static_cast<uint>(current_) << QString() << title << body
           << actions << hints << static_cast<int>(-1);
    inFlight_ = true;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this](QDBusPendingCallWatcher* done) { onSent(done); });
}

void Notifier::onSent(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    inFlight_ = false;
    if (reply.isError()) {
        log_.write("notification failed: " + toStdString(reply.error().message()));
    } else {
        current_ = reply.value();
        ours_.insert(current_);
    }
    if (queued_) {
        auto [title, body] = *std::exchange(queued_, std::nullopt);
        send(title, body);
    }
}

void Notifier::onActionInvoked(uint id, const QString& actionKey)
{
    if (actionKey == QLatin1String("default") && ours_.count(id) != 0 && onOpen)
        onOpen();
}

void Notifier::onNotificationClosed(uint id, uint)
{
    // A closed id is void: the next post must make a fresh notification rather than replace a ghost.
    if (id == current_)
        current_ = 0;
}

} // namespace ferrovel
