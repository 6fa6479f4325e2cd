#pragma once

#include "core/Candidate.h"
#include "core/LogSink.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QDBusPendingCallWatcher;

namespace ferrovel {

// Posts held calls as desktop notifications (org.freedesktop.Notifications). Every notification replaces the
// previous one, so at most one of ours is on screen; clicking it calls onOpen. Main thread only.
class Notifier final : public QObject
{
    Q_OBJECT

public:
    explicit Notifier(
        LogSink& log, QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Called when the user clicks one of our notifications.
    std::function<void()> onOpen;
    // Whether a train's terminal can be brought to the front; the notification then offers
    // "Go to terminal", which calls onGoToTerminal with the train's id.
    std::function<bool(const std::string& trainId)> hasTerminal;
    std::function<void(const std::string& trainId)> onGoToTerminal;

    // Asks whether notifications can be shown: a server that answers counts as a yes. Logs the answer.
    void requestPermission();

    // Posts a batch of held calls: its title says what kind of call it is and its body is the sentence the
    // voice would have said. An empty batch posts nothing.
    void post(const std::vector<Candidate>& batch);

    // Shows a notification with this title and body and no sound, replacing our previous one. Logs
    // "NOTIFY: " and the title at once; a failure the server reports later is logged too.
    // With a train, the notification also offers to go to that train's terminal.
    void postContent(
        const QString& title, const QString& body, std::optional<std::string> terminalTrain = {});

    // True while a post is on its way to the server.
    bool isPosting() const { return inFlight_; }
    // The server's id of our notification on screen; 0 when none.
    std::uint32_t currentId() const { return current_; }

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Post
    {
        QString title;
        QString body;
        std::optional<std::string> terminalTrain;
    };
    void send(Post post);
    void onSent(QDBusPendingCallWatcher* call);

    LogSink& log_;
    QDBusConnection bus_;
    // The id of our notification on screen, for the next one to replace.
    std::uint32_t current_ = 0;
    // A post made while the previous one is still on its way waits for its id, so the two don't pile up.
    bool inFlight_ = false;
    std::optional<Post> queued_;
    // The train whose terminal the notification on its way (and then the one on screen) goes to.
    std::optional<std::string> sendingTrain_;
    std::optional<std::string> currentTrain_;
    // Every id the server gave us: clicks on other programs' notifications are not ours to handle.
    std::set<std::uint32_t> ours_;
};

} // namespace ferrovel
