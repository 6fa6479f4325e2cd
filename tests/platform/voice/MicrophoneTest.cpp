#include "platform/Microphone.h"

#include "DesktopGuard.h"
#include "QtEventLoop.h"
#include "TempDir.h"
#include "platform/MicrophoneMonitor.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ferrovel;
using ferrovel::testing::app;
using ferrovel::testing::runUntil;
using ferrovel::testing::shell;
using ferrovel::testing::TempDir;

namespace {

int sourceOutputs()
{
    const std::string list = shell("pactl list short source-outputs");
    return static_cast<int>(std::count(list.begin(), list.end(), '\n'));
}

// A parecord process recording from a source, as a dictation or call program would.
class Recorder
{
public:
    explicit Recorder(const std::string& source, const std::string& appId = {})
    {
        const int before = sourceOutputs();
        pid_ = fork();
        if (pid_ == 0) {
            const std::string device = "--device=" + source;
            const std::string property = "--property=application.id=" + appId;
            if (appId.empty())
                execlp("parecord", "parecord", device.c_str(), "/dev/null", static_cast<char*>(nullptr));
            else
                execlp("parecord", "parecord", device.c_str(), property.c_str(), "/dev/null",
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        // parecord takes a moment to open its stream; wait until the server lists it.
        EXPECT_TRUE(runUntil([&] { return sourceOutputs() > before; })) << "parecord did not start";
    }
    ~Recorder() { stop(); }
    void stop()
    {
        if (pid_ <= 0)
            return;
        const int before = sourceOutputs();
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        runUntil([&] { return sourceOutputs() < before; });
    }

private:
    pid_t pid_ = -1;
};

std::string defaultSource()
{
    std::string name = shell("pactl get-default-source");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

class MicrophoneTest : public ::testing::Test
{
protected:
    void SetUp() override { app(); }
};

} // namespace

TEST_F(MicrophoneTest, recordingOnTheDefaultSourceCountsAsInUse)
{
    REQUIRE_SOUND_SERVER();
    const std::string source = defaultSource();
    int calls = 0;
    MicrophoneMonitor monitor([&] { ++calls; });
    monitor.start();
    ASSERT_TRUE(runUntil([&] { return monitor.watched() == source; }));
    EXPECT_EQ(monitor.serverUp(), true);
    EXPECT_FALSE(Microphone::isInUse());
    EXPECT_EQ(monitor.inUse(), false);

    // The monitor's own answer is the one-off question's, without a connection of its own.
    Recorder recorder(source);
    ASSERT_TRUE(runUntil([&] { return calls >= 1; }));
    EXPECT_TRUE(Microphone::isInUse());
    EXPECT_EQ(monitor.inUse(), true);

    recorder.stop();
    ASSERT_TRUE(runUntil([&] { return calls >= 2; }));
    EXPECT_FALSE(Microphone::isInUse());
    EXPECT_EQ(monitor.inUse(), false);
    // One call for each change, however many events the server sent for it.
    EXPECT_EQ(calls, 2);
}

TEST_F(MicrophoneTest, levelMetersDoNotCountAndTheWatchFollowsTheDefaultSource)
{
    REQUIRE_SOUND_SERVER();
    const std::string original = defaultSource();
    const std::string module = shell("pactl load-module module-null-source source_name=spare_mic");
    struct Restore
    {
        std::string original, module;
        ~Restore()
        {
            shell("pactl set-default-source " + original);
            shell("pactl unload-module " + module);
        }
    } restore {original, module};

    int calls = 0;
    MicrophoneMonitor monitor([&] { ++calls; });
    monitor.start();
    ASSERT_TRUE(runUntil([&] { return monitor.watched() == original; }));

    Recorder meter(original, "org.PulseAudio.pavucontrol");
    EXPECT_FALSE(Microphone::isInUse());

    shell("pactl set-default-source spare_mic");
    ASSERT_TRUE(runUntil([&] { return monitor.watched() == std::optional<std::string>("spare_mic"); }));
    // Results arrive in order, so the meter had its chance to (wrongly) call before the switch did.
    EXPECT_EQ(calls, 1);

    Recorder onOldSource(original);
    EXPECT_FALSE(Microphone::isInUse());
    Recorder onNewSource("spare_mic");
    ASSERT_TRUE(runUntil([&] { return calls >= 2; }));
    EXPECT_TRUE(Microphone::isInUse());
}

// The monitor of an output device hears the speakers, not a person, even when it is the default source.
TEST_F(MicrophoneTest, aMonitorAsDefaultSourceIsNeverInUse)
{
    REQUIRE_SOUND_SERVER();
    const std::string original = defaultSource();
    std::string monitor = shell("pactl get-default-sink");
    monitor.erase(monitor.find_last_not_of('\n') + 1);
    monitor += ".monitor";
    struct Restore
    {
        std::string original;
        ~Restore() { shell("pactl set-default-source " + original); }
    } restore {original};
    shell("pactl set-default-source " + monitor);
    ASSERT_EQ(defaultSource(), monitor);
    Recorder recorder(monitor);
    EXPECT_FALSE(Microphone::isInUse());
}

TEST_F(MicrophoneTest, withoutSoundServerNothingIsInUse)
{
    const std::string nowhere = "unix:/nonexistent/ferrovel/native";
    setenv("PULSE_SERVER", nowhere.c_str(), 1);
    EXPECT_FALSE(Microphone::isInUse());
    int calls = 0;
    MicrophoneMonitor monitor([&] { ++calls; });
    EXPECT_EQ(monitor.serverUp(), std::nullopt);
    monitor.start();
    // The owner hears at once that no server answers, so it can say that nothing can be heard.
    ASSERT_TRUE(runUntil([&] { return monitor.serverUp().has_value(); }));
    EXPECT_EQ(monitor.serverUp(), false);
    EXPECT_EQ(monitor.watched(), std::nullopt);
    EXPECT_NE(monitor.inUse(), true);
    EXPECT_EQ(calls, 1);
}

// A sound server that starts after the watch is found within a few seconds, and the owner hears of it.
TEST_F(MicrophoneTest, aServerThatStartsLaterIsFound)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "run");
    std::filesystem::create_directories(dir.path() / "home");
    const std::string socket = (dir.path() / "run" / "native").string();
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    int calls = 0;
    MicrophoneMonitor monitor([&] { ++calls; });
    monitor.start();
    ASSERT_TRUE(runUntil([&] { return monitor.serverUp() == false; }));

    std::ofstream(dir.path() / "server.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket << "\n";
    const std::string home = (dir.path() / "home").string();
    const pid_t server = fork();
    if (server == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", (dir.path() / "run").c_str(), 1);
        setenv("PULSE_STATE_PATH", home.c_str(), 1);
        // Off the session bus, where the test desktop's own server already has its name.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        execlp("pulseaudio", "pulseaudio", "-n", "-F", (dir.path() / "server.pa").c_str(), "--daemonize=no",
            "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr", static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_TRUE(runUntil([&] { return monitor.serverUp() == true; }, 15000));
    EXPECT_EQ(calls, 2);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}
