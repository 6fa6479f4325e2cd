// A new user's first run, end to end, with the installed program: installed into a temporary prefix, run
// by a user whose home (in the user database too) and XDG folders are throw-away folders, on the test
// desktop of scripts/with-desktop. The setup command is typed into a real interactive zsh. Every step
// prints what it saw.

#include "DesktopGuard.h"
#include "HookTestSupport.h"
#include "ManualClock.h"
#include "RecordingLog.h"
#include "ZshSession.h"
#include "core/Event.h"
#include "core/Setup.h"
#include "platform/ClipDecoder.h"
#include "platform/ClipLibrary.h"
#include "platform/ClipPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace ferrovel;
using namespace ferrovel::test;
using ferrovel::testing::shell;
namespace fs = std::filesystem;

namespace {

void step(const std::string& text)
{
    std::printf("[first run] %s\n", text.c_str());
    std::fflush(stdout);
}

// Polls `done` every 100 ms for up to `seconds`. The program under test runs on its own clock, so this
// waits for it; it never stands in for one of its timers.
bool waitFor(const std::function<bool()>& done, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

std::string quoted(const std::string& s)
{
    return Setup::shellQuote(s);
}

// The build installed into a temporary prefix, as `cmake --install` lays it out for a user.
struct Installation
{
    TempDir prefix;
    bool ok = false;
    std::string log;

    Installation()
    {
        log = shell("cmake --install " + quoted(FERROVEL_TEST_BUILD_DIR) + " --prefix "
            + quoted(prefix.path().string()) + " 2>&1; echo \"exit $?\"");
        ok = log.ends_with("exit 0\n");
    }
    fs::path bin(const std::string& name) const { return prefix.path() / "bin" / name; }
    fs::path resources() const { return prefix.path() / "share" / "ferrovel"; }
    bool hasApp() const { return fs::exists(bin("ferrovel")); }
};

// A user nobody has seen before: an empty home that the user database reports too (through nss_wrapper,
// so the program's look-up of the real home lands here and the machine's own home is never touched), XDG
// folders inside it, a .zshrc and agent settings of their own.
struct NewUser
{
    TempDir home;
    TempDir nss;
    std::string zshrc = "PS1='<fv-ready>'\nalias ll='ls -l'\n";
    std::string bashrc = "HISTCONTROL=ignoreboth\nshopt -s histappend\n";
    // The agent writes its settings with two-space indents and a final newline.
    std::string agentSettings = "{\n  \"model\": \"opus\",\n  \"permissions\": {\n    \"allow\": [\n"
                                "      \"Bash(ls:*)\"\n    ]\n  }\n}\n";

    NewUser()
    {
        writeText(path(".zshrc"), zshrc);
        writeText(path(".bashrc"), bashrc);
        writeText(path(".claude/settings.json"), agentSettings);
        for (const char* dir : {".config", ".local/share", ".cache", ".local/state"})
            fs::create_directories(home / dir);
        const std::string name = "tester";
        writeText((nss / "passwd").string(),
            name + ":x:" + std::to_string(::getuid()) + ":" + std::to_string(::getgid())
                + ":Tester:" + home.path().string() + ":/usr/bin/zsh\n");
        writeText((nss / "group").string(), name + ":x:" + std::to_string(::getgid()) + ":\n");
    }

    std::string path(const std::string& inHome) const { return (home.path() / inHome).string(); }

    // The environment a desktop session gives the user's programs: the test desktop's display, bus and
    // sound server, and this user's home and folders.
    std::vector<std::string> environment() const
    {
        std::vector<std::string> extra = {
            "XDG_CONFIG_HOME=" + path(".config"),
            "XDG_DATA_HOME=" + path(".local/share"),
            "XDG_CACHE_HOME=" + path(".cache"),
            "XDG_STATE_HOME=" + path(".local/state"),
            "LD_PRELOAD=libnss_wrapper.so",
            "NSS_WRAPPER_PASSWD=" + (nss / "passwd").string(),
            "NSS_WRAPPER_GROUP=" + (nss / "group").string(),
        };
        for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "PULSE_SERVER",
                 "PULSE_CLIENTCONFIG"}) {
            if (const char* value = std::getenv(name))
                extra.push_back(std::string(name) + "=" + value);
        }
        return userEnvironment(home.path().string(), extra);
    }

    std::string events() const { return readText(path(".ferrovel/events.ndjson")); }
    std::string log() const { return readText(path(".local/share/Ferrovel/ferrovel.log")); }
};

// A program started in the background with a given environment, stopped by its pid.
class Background
{
public:
    Background(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    {
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0)
            pid_ = -1;
    }
    ~Background() { stop(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    pid_t pid() const { return pid_; }

    // SIGTERM, then SIGKILL if it has not ended within five seconds; the exit status, 128 + signal.
    int stop()
    {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        bool ended = waitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 5);
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
};

std::vector<Event> eventsOf(const std::string& text)
{
    std::vector<Event> out;
    for (const auto& line : linesOf(text)) {
        if (auto e = Event::parse(line))
            out.push_back(*e);
    }
    return out;
}

struct Burst
{
    double start = 0; // seconds from the beginning
    double end = 0;
};

// The stretches of sound louder than -46 dBFS, with gaps of less than half a second inside one stretch:
// what is heard of a recording, whatever silence the recorder or the clips add around it.
std::vector<Burst> bursts(const std::vector<float>& interleaved, int rate, int channels)
{
    constexpr float threshold = 0.005f;
    const std::size_t width = static_cast<std::size_t>(channels);
    const std::size_t frames = interleaved.size() / width;
    std::vector<Burst> out;
    for (std::size_t f = 0; f < frames; ++f) {
        bool loud = false;
        for (std::size_t c = 0; c < width; ++c)
            loud = loud || std::fabs(interleaved[f * width + c]) > threshold;
        if (!loud)
            continue;
        const double at = static_cast<double>(f) / rate;
        if (out.empty() || at - out.back().end > 0.5)
            out.push_back({at, at});
        out.back().end = at + 1.0 / rate;
    }
    return out;
}

double heardSeconds(const std::vector<float>& interleaved, int rate, int channels)
{
    const auto found = bursts(interleaved, rate, channels);
    return found.empty() ? 0.0 : found.back().end - found.front().start;
}

std::string describe(const std::vector<Burst>& found)
{
    std::string out;
    char text[64];
    for (const Burst& b : found) {
        std::snprintf(text, sizeof text, "%s%.2f-%.2f s", out.empty() ? "" : ", ", b.start, b.end);
        out += text;
    }
    return out.empty() ? "silence" : out;
}

// What the test desktop's null sink played while it was recording: parecord on the sink's monitor.
class SinkRecording
{
public:
    explicit SinkRecording(const std::vector<std::string>& env)
        : file_((dir_ / "sink.wav").string())
        , recorder_({"/usr/bin/parecord", "--device=test_sink.monitor", "--file-format=wav", "--format=s16le",
                        "--rate=48000", "--channels=2", file_},
              env)
    {
    }

    // Stops the recorder and reads what it wrote as interleaved floats, 48 kHz, two channels.
    std::vector<float> stop()
    {
        recorder_.stop();
        const std::string raw = (dir_ / "sink.f32").string();
        shell(
            "sox " + Setup::shellQuote(file_) + " -t f32 -r 48000 -c 2 " + Setup::shellQuote(raw) + " 2>&1");
        std::ifstream in(raw, std::ios::binary);
        std::vector<float> samples;
        float sample = 0;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
            samples.push_back(sample);
        return samples;
    }

private:
    TempDir dir_;
    std::string file_;
    Background recorder_;
};

// The microphone in use, as a voice call holds it: a recording from the test desktop's null source.
class BusyMicrophone
{
public:
    explicit BusyMicrophone(const std::vector<std::string>& env)
        : recorder_({"/usr/bin/parecord", "--device=test_source", "--raw", "/dev/null"}, env)
    {
    }

private:
    Background recorder_;
};

// The lines of the log that start with `prefix`.
std::vector<std::string> logLines(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& line : linesOf(log)) {
        // Each line is "<ISO time> <message>".
        const auto space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, prefix.size(), prefix) == 0)
            out.push_back(line.substr(space + 1));
    }
    return out;
}

// The clips of a "SPEAK: a b c" line, joined as the player joins them: the length the voice should take.
double composedHeardSeconds(const std::string& speakLine, const fs::path& clipsDir)
{
    std::vector<std::string> clips;
    std::string rest = speakLine.substr(std::string("SPEAK: ").size());
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t end = std::min(rest.find(' ', at), rest.size());
        clips.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    ferrovel::testing::RecordingLog log;
    ferrovel::testing::ManualClock clock;
    ClipPlayer player(ClipLibrary {{clipsDir}}, log, clock);
    const ClipPlayer::Composition script = player.compose(clips);
    return heardSeconds(script.samples, PcmFormat::rate, PcmFormat::channels);
}

std::string trayToolTip(pid_t pid)
{
    std::string out = shell(std::string(FERROVEL_TEST_SOURCE_DIR) + "/tray-tooltip " + std::to_string(pid));
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The X window id of the visible window with this title; empty while there is none.
std::string windowId(const std::string& title)
{
    std::string out = shell(
        "xdotool search --onlyvisible --name " + Setup::shellQuote("^" + title + "$") + " 2>/dev/null");
    return out.substr(0, out.find('\n'));
}

// How many pixels of the window are clearly green: the marks of done checks (Theme greenFg), which are
// thin glyphs blended into the dark page, so their pixels are told by their hue rather than one colour.
long greenPixels(const std::string& window)
{
    const std::string rgb = shell("import -window " + window + " -depth 8 rgb:- 2>/dev/null");
    long count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = static_cast<unsigned char>(rgb[i]);
        const int g = static_cast<unsigned char>(rgb[i + 1]);
        const int b = static_cast<unsigned char>(rgb[i + 2]);
        if (g - r >= 30 && g - b >= 15)
            ++count;
    }
    return count;
}

int notificationsShown()
{
    return std::atoi(shell("dunstctl count displayed").c_str());
}

// The summary and body of the newest notification in dunst's history.
std::string newestNotification()
{
    const auto history = nlohmann::json::parse(shell("dunstctl history"), nullptr, false);
    if (!history.is_object() || history["data"].empty() || history["data"][0].empty())
        return {};
    const auto& newest = history["data"][0][0];
    return newest["summary"]["data"].get<std::string>() + " / " + newest["body"]["data"].get<std::string>();
}

} // namespace

TEST(FirstRun, ANewUserSetsUpHearsACancelledCommandAndUninstalls)
{
    Installation installed;
    ASSERT_TRUE(installed.ok) << installed.log;
    step("installed into " + installed.prefix.path().string());
    NewUser user;
    const auto env = user.environment();
    step("a new user at " + user.home.path().string());

    std::unique_ptr<Background> app;
    std::string welcome;
    const fs::path autostart = user.path(".config/autostart/ferrovel.desktop");
    if (installed.hasApp()) {
        REQUIRE_DESKTOP_PART(std::getenv("DISPLAY") != nullptr, "a display");
        REQUIRE_SOUND_SERVER();
        REQUIRE_NOTIFICATION_DAEMON();
        app = std::make_unique<Background>(
            std::vector<std::string> {installed.bin("ferrovel").string()}, env);
        ASSERT_TRUE(app->running());
        step("started " + installed.bin("ferrovel").string());
        ASSERT_TRUE(waitFor([&] { return !(welcome = windowId("Set up Ferrovel")).empty(); }, 20))
            << user.log();
        step("the welcome window \"Set up Ferrovel\" is shown");
        ASSERT_TRUE(waitFor([&] { return fs::exists(autostart); }, 5)) << user.log();
        const std::string entry = readText(autostart.string());
        // The temporary prefix has no characters that need quoting in an Exec line.
        EXPECT_NE(
            entry.find("Exec=" + installed.bin("ferrovel").string() + " --background\n"), std::string::npos)
            << entry;
        step("the autostart entry was created: " + autostart.string());
    } else {
        step("no ferrovel program in this build: the steps of the application are left out");
    }

    std::chrono::steady_clock::time_point firstCallOver;

    // The command the welcome window puts on the clipboard for this installation.
    std::string command = Setup::installCommand(installed.resources().string());
    long greenBefore = 0;
    if (app) {
        // The copy button is the first control of the page and has the focus when the window opens.
        shell("xdotool windowfocus --sync " + welcome + " && xdotool key space");
        std::string copied;
        ASSERT_TRUE(waitFor(
            [&] { return (copied = shell("xclip -o -selection clipboard 2>/dev/null")) == command; }, 5))
            << copied;
        greenBefore = greenPixels(welcome);
        EXPECT_GT(greenBefore, 0) << "the folder's check is done from the start";
        step("pressed \"Copy setup command\": the clipboard holds " + copied + "; the window shows "
            + std::to_string(greenBefore) + " green pixels (the folder's check)");
        command = copied;
    }
    ZshSession first(env);
    ASSERT_TRUE(first.type(command)) << first.screen();
    step("typed the setup command into zsh: " + command);
    const auto setup = nlohmann::json::parse(readText(user.path(".ferrovel/setup.json")), nullptr, false);
    ASSERT_TRUE(setup.is_object()) << first.screen();
    EXPECT_EQ(setup.value("zsh", false), true);
    EXPECT_EQ(setup.value("claude", false), true);
    EXPECT_NE(readText(user.path(".zshrc")), user.zshrc);
    EXPECT_NE(readText(user.path(".bashrc")), user.bashrc);
    EXPECT_NE(readText(user.path(".claude/settings.json")), user.agentSettings);
    EXPECT_EQ(first.exit(), 0);
    step(
        "setup.json: " + setup.dump() + "; .zshrc, .bashrc and the agent's settings.json now load the hooks");
    if (app) {
        // The checks of the hooks turn on as the setup file appears.
        long greenAfter = 0;
        EXPECT_TRUE(waitFor([&] { return (greenAfter = greenPixels(welcome)) > 2 * greenBefore; }, 10))
            << greenAfter << " green pixels";
        step("the welcome's checks turned on by themselves: " + std::to_string(greenAfter) + " green pixels");

        // The setup's own "Setup complete" train departs after a run of over two minutes: a spoken call.
        ASSERT_TRUE(waitFor([&] { return logLines(user.log(), "SPEAK: ").size() == 1; }, 15)) << user.log();
        const std::string call = logLines(user.log(), "SPEAK: ")[0];
        step("the voice called the setup's departure: " + call);
        const double seconds = composedHeardSeconds(call, installed.resources() / "Clips");
        firstCallOver
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000) + 1500);
    }

    // A terminal opened after the setup reports its commands.
    ZshSession terminal(env);
    const std::size_t before = eventsOf(user.events()).size();
    ASSERT_TRUE(terminal.type("false"));
    ASSERT_TRUE(waitFor([&] { return eventsOf(user.events()).size() >= before + 2; }, 5)) << user.events();
    const Event stop = eventsOf(user.events()).back();
    EXPECT_EQ(stop.event, Event::Name::stop);
    EXPECT_EQ(stop.exit, 1);
    step("`false` in a new terminal: a start and a stop with exit 1 in events.ndjson");
    if (app) {
        // A failure within ten seconds is a quick failure: shown, never spoken.
        ASSERT_TRUE(waitFor([&] { return trayToolTip(app->pid()).ends_with("cancelled"); }, 10))
            << trayToolTip(app->pid());
        step("the tray says \"" + trayToolTip(app->pid()) + "\": a CANCELLED row");
        ASSERT_TRUE(waitFor([&] { return !logLines(user.log(), "SILENT (quick fail): ").empty(); }, 10))
            << user.log();
        step("the voice kept it silent: " + logLines(user.log(), "SILENT (quick fail): ")[0]);

        // A failure after ten seconds is called, once the minute since the last call has passed. The
        // recording starts once the setup's call has played out, so that it hears this call alone.
        std::this_thread::sleep_until(firstCallOver);
        SinkRecording sound(env);
        ASSERT_TRUE(terminal.type("sleep 10; false"));
        ASSERT_TRUE(waitFor([&] { return logLines(user.log(), "SPEAK: ").size() == 2; }, 90)) << user.log();
        const std::string call = logLines(user.log(), "SPEAK: ")[1];
        const double expected = composedHeardSeconds(call, installed.resources() / "Clips");
        // The recording runs on until the call has certainly played to its end.
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(expected * 1000) + 1500));
        const auto recorded = bursts(sound.stop(), 48000, 2);
        step("`sleep 10; false`: " + call);
        step("recorded from the null sink: " + describe(recorded)
            + "; the clips joined: " + std::to_string(expected) + " s");
        // The call is one stretch (the pause after the chime is shorter than a gap). A monitor that starts
        // recording first hands over what is left in the sink's buffer, so sound from before the command
        // could fail (it ran ten seconds) belongs to the past and is not counted.
        std::vector<Burst> heard;
        std::copy_if(recorded.begin(), recorded.end(), std::back_inserter(heard),
            [](const Burst& b) { return b.start >= 10.0; });
        ASSERT_EQ(heard.size(), 1u) << describe(recorded);
        EXPECT_GT(expected, 1.0);
        EXPECT_NEAR(heard[0].end - heard[0].start, expected, 0.1);

        // With the microphone in use, the next call becomes a silent notification.
        BusyMicrophone microphone(env);
        shell("dunstctl close-all");
        SinkRecording quiet(env);
        ASSERT_TRUE(terminal.type("sleep 10; false"));
        ASSERT_TRUE(waitFor([&] { return !logLines(user.log(), "SILENT (mic in use): ").empty(); }, 90))
            << user.log();
        ASSERT_TRUE(waitFor([] { return notificationsShown() > 0; }, 10));
        shell("dunstctl close-all");
        ASSERT_TRUE(waitFor([] { return notificationsShown() == 0; }, 5));
        step("with the microphone busy: " + logLines(user.log(), "SILENT (mic in use): ")[0]);
        step("notification: " + newestNotification());
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto played = bursts(quiet.stop(), 48000, 2);
        EXPECT_TRUE(played.empty()) << describe(played);
        EXPECT_EQ(logLines(user.log(), "SPEAK: ").size(), 2u);
        step("the null sink meanwhile: " + describe(played));
    }

    ASSERT_TRUE(terminal.type(Setup::uninstallCommand(installed.resources().string())));
    EXPECT_EQ(readText(user.path(".zshrc")), user.zshrc) << "restored byte for byte";
    EXPECT_EQ(readText(user.path(".bashrc")), user.bashrc) << "restored byte for byte";
    EXPECT_EQ(readText(user.path(".claude/settings.json")), user.agentSettings) << "restored byte for byte";
    EXPECT_FALSE(exists(user.path(".ferrovel/setup.json")));
    EXPECT_EQ(terminal.exit(), 0);
    step("the uninstall command restored .zshrc, .bashrc and the agent's settings.json byte for byte");

    if (app) {
        EXPECT_EQ(app->stop(), 0);
        // The start-at-login default is applied once: a user who switched it off keeps it off.
        fs::remove(autostart);
        Background again({installed.bin("ferrovel").string(), "--background"}, env);
        ASSERT_TRUE(waitFor([&] { return !trayToolTip(again.pid()).empty(); }, 20)) << user.log();
        EXPECT_FALSE(fs::exists(autostart));
        EXPECT_EQ(again.stop(), 0);
        step("started again after the user removed the autostart entry: it stays removed");
    }
}
