#include "notify/Notifier.h"

#include "core/ApplicationId.h"
#include "core/CallNotification.h"
#include "model/CoreText.h"
#include "platform/QtText.h"
#include "platform/StationLogSink.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>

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
    // The server sends these to the connection that posted, so listen on that same connection, and only
    // to the server: given its name, the bus connection follows that name's current owner and drops the
    // same signals from anyone else on the bus, who could otherwise click our buttons.
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

void Notifier::post(const std::vector<Candidate>& batch)
{
    // All our notifications share CallNotification::identifier; on this desktop that is the replaces_id
    // chain.
    const auto content = CallNotification::content(batch);
    if (!content)
        return;
    // The train the call is about: the first that waits for the user, else the first of the batch.
    const Candidate* about = &batch.front();
    for (const Candidate& c : batch) {
        if (c.outcome == Outcome::wait) {
            about = &c;
            break;
        }
    }
    std::optional<std::string> terminal;
    if (hasTerminal && hasTerminal(about->trainID))
        terminal = about->trainID;
    // The title is the window's text, in the user's language; the body is the sentence the voice would have
    // said, and the voice speaks English. Several waiting agents are counted here, where the plural can
    // follow the language.
    const auto waiting = std::count_if(
        batch.begin(), batch.end(), [](const Candidate& c) { return c.outcome == Outcome::wait; });
    const QString title
        = waiting >= 2 ? tr("%n agents need you", nullptr, int(waiting)) : coreText(content->title);
    postContent(title, toQString(content->body), terminal);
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

void Notifier::postContent(
    const QString& title, const QString& body, std::optional<std::string> terminalTrain)
{
    Post post {title, body, std::move(terminalTrain)};
    if (inFlight_)
        queued_ = std::move(post);
    else
        send(std::move(post));
    log_.write("NOTIFY: " + toStdString(title));
}

void Notifier::send(Post post)
{
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(applicationId));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(1)));
    QStringList actions {QStringLiteral("default"), tr("Open")};
    if (post.terminalTrain)
        actions << QStringLiteral("terminal") << tr("Go to terminal");
    notify << QStringLiteral("Ferrovel") << static_cast<uint>(current_) << QString() << post.title
           << post.body << actions << hints << static_cast<int>(-1);
    inFlight_ = true;
    sendingTrain_ = std::move(post.terminalTrain);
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
        currentTrain_ = std::move(sendingTrain_);
        ours_.insert(current_);
    }
    if (queued_)
        send(*std::exchange(queued_, std::nullopt));
}

void Notifier::onActionInvoked(uint id, const QString& actionKey)
{
    if (ours_.count(id) == 0)
        return;
    if (actionKey == QLatin1String("default") && onOpen)
        onOpen();
    // Only the notification on screen knows its train; an older one's button no longer leads anywhere.
    else if (actionKey == QLatin1String("terminal") && id == current_ && currentTrain_ && onGoToTerminal)
        onGoToTerminal(*currentTrain_);
}

void Notifier::onNotificationClosed(uint id, uint)
{
    // A closed id is void: the next post must make a fresh notification rather than replace a ghost.
    if (id == current_)
        current_ = 0;
}

} // namespace ferrovel
