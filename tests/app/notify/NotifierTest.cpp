/*
 * Tests Notifier in two ways. Some tests post to the live session's notification daemon and
 * inspect what it displays and keeps through its command-line control tool. Others use a private
 * bus started by EmptyBus: left empty to see the failure paths, or with RecordingServer registered
 * as the notification service to capture Notify's actions and hints and to send ActionInvoked
 * signals from chosen connections. SetUp closes every displayed notification and records the
 * history length, so each test judges only the entries it added.
 */
#include "notify/Notifier.h"

#include "DesktopGuard.h"
#include "QtEventLoop.h"
#include "RecordingLog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

using namespace ferrovel;
using ferrovel::testing::app;
using ferrovel::testing::RecordingLog;
using ferrovel::testing::runUntil;
using ferrovel::testing::shell;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

int count(const std::string& what)
{
    // atoi gives 0 if the tool prints nothing numeric.
    return std::atoi(shell("dunstctl count " + what).c_str());
}

class NotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        // Start from an empty screen; dunst keeps no way to empty its history, so tests count from here.
        shell("dunstctl close-all");
        // Closing is asynchronous, so the test waits until nothing is displayed before it records
        // the history length.
        runUntil([] { return count("displayed") == 0; });
        historyBefore = count("history");
    }

    // The summaries and bodies that went to the history since the test began, newest first.
    std::vector<std::string> newHistory() const
    {
        const auto json = nlohmann::json::parse(shell("dunstctl history"));
        std::vector<std::string> out;
        // The history sits in the first element of the data array, newest entry first. So the
        // first fresh entries are the ones this test added.
        const auto& entries = json.at("data").at(0);
        const std::size_t fresh = entries.size() - static_cast<std::size_t>(historyBefore);
        for (std::size_t i = 0; i < fresh; ++i)
            out.push_back(entries[i].at("summary").at("data").get<std::string>() + " / "
                + entries[i].at("body").at("data").get<std::string>());
        return out;
    }

    int historyBefore = 0;
};

} // namespace

TEST_F(NotifierTest, aServerThatAnswersCountsAsPermission)
{
    REQUIRE_NOTIFICATION_DAEMON();
    RecordingLog log;
    Notifier notifier(log);
    notifier.requestPermission();
    // Permission is reported asynchronously, once the server answers.
    ASSERT_TRUE(runUntil([&] { return !log.lines().empty(); }));
    EXPECT_THAT(log.lines(), ElementsAre("notifications allowed"));
}

TEST_F(NotifierTest, aNewPostReplacesThePreviousOne)
{
    REQUIRE_NOTIFICATION_DAEMON();
    RecordingLog log;
    Notifier notifier(log);
    // Posted back to back: the second must still replace the first, not pile up beside it.
    notifier.postContent(QStringLiteral("An agent needs you"), QStringLiteral("First call."));
    // The second post is made before the first has been answered, so replacing must also work
    // while a post is still pending.
    notifier.postContent(QStringLiteral("2 agents need you"), QStringLiteral("Second call."));
    ASSERT_TRUE(runUntil([&] { return !notifier.isPosting(); }));
    EXPECT_EQ(count("displayed"), 1);

    // And after a pause, a batch of held calls replaces it too; an empty batch posts nothing.
    Candidate failed;
    failed.trainID = "b";
    failed.outcome = Outcome::cancelled;
    failed.platform = 2;
    failed.commandKind = CommandKind::build;
    // The empty batch is dropped at once. That is why the log below holds only three NOTIFY lines.
    notifier.post({});
    notifier.post({failed});
    ASSERT_TRUE(runUntil([&] { return !notifier.isPosting(); }));
    EXPECT_EQ(count("displayed"), 1);

    shell("dunstctl close-all");
    ASSERT_TRUE(runUntil([&] { return count("history") > historyBefore; }));
    // A cancelled build on platform 2 becomes this summary and spoken-style body.
    EXPECT_THAT(newHistory(),
        ElementsAre("Cancelled / We regret to announce that the build on platform two is cancelled."));
    EXPECT_THAT(log.lines(),
        ElementsAre("NOTIFY: An agent needs you", "NOTIFY: 2 agents need you", "NOTIFY: Cancelled"));
}

TEST_F(NotifierTest, clickingOurNotificationCallsOnOpen)
{
    REQUIRE_NOTIFICATION_DAEMON();
    RecordingLog log;
    Notifier notifier(log);
    int opened = 0;
    notifier.onOpen = [&] { ++opened; };

    // Another program's click (a broadcast for an id that is not ours) is none of our business.
    shell("dbus-send --session --type=signal /org/freedesktop/Notifications "
          "org.freedesktop.Notifications.ActionInvoked uint32:987654 string:default");
    notifier.postContent(QStringLiteral("An agent needs you"), QStringLiteral("Call."));
    ASSERT_TRUE(runUntil([&] { return !notifier.isPosting(); }));
    EXPECT_EQ(opened, 0);

    // Invokes the default action of the displayed notification, the only one shown at this point.
    shell("dunstctl action 0");
    ASSERT_TRUE(runUntil([&] { return opened > 0; }));
    EXPECT_EQ(opened, 1);
}

namespace {

// A session bus of its own with no services at all: no notification server answers there.
class EmptyBus
{
public:
    EmptyBus()
    {
        char templ[] = "/tmp/ferrovel-bus.XXXXXX";
        // mkdtemp replaces the X characters in place and creates the directory.
        dir_ = mkdtemp(templ);
        const std::string config = dir_ + "/bus.conf";
        // The bus listens on a socket inside the new directory, and its policy lets any connection
        // send, own names and eavesdrop.
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << dir_
            << "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // With both print options set to descriptor 1, stdout holds the address on its first line
        // and the pid on the next.
        const std::string out = shell(
            "dbus-daemon --config-file=" + config + " --fork --nopidfile --print-address=1 --print-pid=1");
        // %*s skips the address word without storing it, and %d then reads the pid.
        std::sscanf(out.c_str(), "%*s %d", &pid_);
        address_ = out.substr(0, out.find('\n'));
    }
    ~EmptyBus()
    {
        // The pid stays −1 when the daemon's output could not be read, and then nothing is killed.
        if (pid_ > 0)
            kill(pid_, SIGTERM);
        // The daemon removes its own socket as it goes; whatever is left goes here.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    QString address() const { return QString::fromStdString(address_); }

private:
    std::string dir_;
    std::string address_;
    int pid_ = -1;
};

} // namespace

TEST_F(NotifierTest, withoutServerPermissionIsRefusedAndPostsFail)
{
    EmptyBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // A named connection, so it can be closed by name once the notifier is gone.
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("empty"));
    ASSERT_TRUE(connection.isConnected());
    RecordingLog log;
    {
        Notifier notifier(log, connection);
        notifier.requestPermission();
        notifier.postContent(QStringLiteral("An agent needs you"), QStringLiteral("Call."));
        // Three lines are expected: the NOTIFY line logged when posting, then the refused
        // permission, then the failed post. Their order is checked below.
        ASSERT_TRUE(runUntil([&] { return log.lines().size() >= 3; }));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("empty"));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "NOTIFY: An agent needs you");
    EXPECT_THAT(lines[1], StartsWith("notifications not allowed: "));
    EXPECT_THAT(lines[2], StartsWith("notification failed: "));
    // The refusal line must carry a reason after its prefix.
    EXPECT_GT(lines[1].size(), std::string("notifications not allowed: ").size());
}

namespace {

// A notification server of the test's own: answers Notify and keeps the hints of the last call.
class RecordingServer final : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Notify is the only method answered, and only with at least seven arguments. Other calls
        // return false, which leaves them unhandled.
        if (message.member() != QStringLiteral("Notify") || message.arguments().size() < 7)
            return false;
        // Under the Notify signature, argument 6 is the hints map and argument 5 the action list.
        hints = qdbus_cast<QVariantMap>(message.arguments().at(6));
        actions = message.arguments().at(5).toStringList();
        // Replies with the ids 1, 2, 3, … in order. calls therefore also counts the posts
        // received.
        connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(++calls))));
        return true;
    }
    QVariantMap hints;
    QStringList actions;
    int calls = 0;
};

} // namespace

TEST_F(NotifierTest, goToTerminalLeadsToItsTrainAndOnlyTheServerCanClick)
{
    EmptyBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("server"));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    // rogue is a third connection that does not own the notification name, so its clicks must be
    // ignored.
    QDBusConnection rogue = QDBusConnection::connectToBus(bus.address(), QStringLiteral("rogue"));
    ASSERT_TRUE(server.isConnected() && client.isConnected() && rogue.isConnected());
    RecordingServer recorder;
    ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    {
        RecordingLog log;
        Notifier notifier(log, client);
        int opened = 0;
        std::vector<std::string> wentTo;
        notifier.onOpen = [&] { ++opened; };
        notifier.hasTerminal = [](const std::string& id) { return id == "agent-1"; };
        notifier.onGoToTerminal = [&](const std::string& id) { wentTo.push_back(id); };
        Candidate waits;
        waits.trainID = "agent-1";
        waits.outcome = Outcome::wait;
        waits.platform = 2;
        waits.isAgent = true;
        Candidate before;
        before.trainID = "cmd-0";
        before.outcome = Outcome::cancelled;
        before.platform = 1;
        // The batch is about the agent that waits, wherever it stands in the batch.
        notifier.post({before, waits});
        ASSERT_TRUE(runUntil([&] { return recorder.calls > 0 && !notifier.isPosting(); }));
        // The button is offered because hasTerminal accepts agent-1.
        EXPECT_TRUE(recorder.actions.contains(QStringLiteral("terminal")));

        // The click is a broadcast when to is empty and a targeted signal otherwise. It carries
        // the notifier's current id and the action key.
        const auto click = [&](QDBusConnection& from, const QString& to, const char* action) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
            if (!to.isEmpty())
                signal
                    = QDBusMessage::createTargetedSignal(to, QStringLiteral("/org/freedesktop/Notifications"),
                        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
            signal << notifier.currentId() << QString::fromLatin1(action);
            ASSERT_TRUE(from.send(signal));
        };
        // Broadcast and sent straight to us; a round trip to the bus then sees them delivered first.
        for (const char* action : {"default", "terminal"}) {
            click(rogue, {}, action);
            // Each action is sent both ways from rogue, so neither a broadcast nor a direct signal
            // from a non-owner may trigger a callback.
            click(rogue, client.baseService(), action);
        }
        ASSERT_TRUE(
            rogue.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value());
        // Coming from the name's owner, a direct terminal click and a broadcast default click are
        // both accepted.
        click(server, client.baseService(), "terminal");
        click(server, {}, "default");
        ASSERT_TRUE(runUntil([&] { return opened > 0 && !wentTo.empty(); }));
        EXPECT_EQ(opened, 1);
        // Exactly one open and one terminal jump, toward the waiting agent. This proves that all
        // four rogue clicks were dropped.
        EXPECT_EQ(wentTo, std::vector<std::string> {"agent-1"});

        // A train without a place gets no such button, and a stray "terminal" leads nowhere.
        notifier.hasTerminal = [](const std::string&) { return false; };
        Candidate failed;
        failed.trainID = "cmd-1";
        failed.outcome = Outcome::cancelled;
        failed.platform = 1;
        notifier.post({failed});
        ASSERT_TRUE(runUntil([&] { return recorder.calls > 1 && !notifier.isPosting(); }));
        EXPECT_FALSE(recorder.actions.contains(QStringLiteral("terminal")));
        // A terminal click for a post that offered no terminal action calls nothing, while the
        // default click still opens.
        click(server, {}, "terminal");
        click(server, {}, "default");
        ASSERT_TRUE(runUntil([&] { return opened > 1; }));
        EXPECT_EQ(wentTo.size(), 1u);
    }
    // The object is unregistered and the connections closed only after the notifier has been
    // destroyed.
    server.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    for (const char* name : {"client", "server", "rogue"})
        QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
}

TEST_F(NotifierTest, notificationsNameTheApplicationsDesktopEntry)
{
    // Servers group and theme notifications by the desktop file they name, which is the application id's.
    EmptyBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("server"));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    ASSERT_TRUE(server.isConnected() && client.isConnected());
    RecordingServer recorder;
    ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    {
        RecordingLog log;
        Notifier notifier(log, client);
        notifier.postContent(QStringLiteral("An agent needs you"), QStringLiteral("Call."));
        ASSERT_TRUE(runUntil([&] { return recorder.calls > 0 && !notifier.isPosting(); }));
    }
    server.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    // The hint was captured from the single Notify call before the connections were closed.
    EXPECT_EQ(recorder.hints.value(QStringLiteral("desktop-entry")).toString(),
        QStringLiteral("io.github.ferrovel.Ferrovel"));
}
