// A new user's first run, end to end, with the installed program: installed into a temporary prefix, run
// by a user whose home (in the user database too) and XDG folders are throw-away folders, on the test
// desktop of scripts/with-desktop. The setup command is typed into a real interactive zsh. Every step
// prints what it saw.

#include "DesktopGuard.h"
#include "HookTestSupport.h"
#include "ZshSession.h"
#include "core/Event.h"
#include "core/Setup.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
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
    // The agent writes its settings with two-space indents and a final newline.
    std::string agentSettings = "{\n  \"model\": \"opus\",\n  \"permissions\": {\n    \"allow\": [\n"
                                "      \"Bash(ls:*)\"\n    ]\n  }\n}\n";

    NewUser()
    {
        writeText(path(".zshrc"), zshrc);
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

} // namespace

TEST(FirstRun, ANewUserSetsUpSeesACancelledCommandAndUninstalls)
{
    Installation installed;
    ASSERT_TRUE(installed.ok) << installed.log;
    step("installed into " + installed.prefix.path().string());
    NewUser user;
    const auto env = user.environment();
    step("a new user at " + user.home.path().string());

    std::unique_ptr<Background> app;
    if (installed.hasApp()) {
        REQUIRE_DESKTOP_PART(std::getenv("DISPLAY") != nullptr, "a display");
        app = std::make_unique<Background>(
            std::vector<std::string> {installed.bin("ferrovel").string()}, env);
        ASSERT_TRUE(app->running());
        step("started " + installed.bin("ferrovel").string());
    } else {
        step("no ferrovel program in this build: the steps of the application are left out");
    }

    // The command the welcome window puts on the clipboard for this installation.
    const std::string command = Setup::installCommand(installed.resources().string());
    ZshSession first(env);
    ASSERT_TRUE(first.type(command)) << first.screen();
    step("typed the setup command into zsh: " + command);
    const auto setup = nlohmann::json::parse(readText(user.path(".ferrovel/setup.json")), nullptr, false);
    ASSERT_TRUE(setup.is_object()) << first.screen();
    EXPECT_EQ(setup.value("zsh", false), true);
    EXPECT_EQ(setup.value("claude", false), true);
    EXPECT_NE(readText(user.path(".zshrc")), user.zshrc);
    EXPECT_NE(readText(user.path(".claude/settings.json")), user.agentSettings);
    EXPECT_EQ(first.exit(), 0);
    step("setup.json: " + setup.dump() + "; .zshrc and the agent's settings.json now load the hooks");

    // A terminal opened after the setup reports its commands.
    ZshSession terminal(env);
    const std::size_t before = eventsOf(user.events()).size();
    ASSERT_TRUE(terminal.type("false"));
    ASSERT_TRUE(waitFor([&] { return eventsOf(user.events()).size() >= before + 2; }, 5)) << user.events();
    const auto events = eventsOf(user.events());
    const Event& stop = events.back();
    EXPECT_EQ(stop.event, Event::Name::stop);
    EXPECT_EQ(stop.exit, 1);
    step("`false` in a new terminal: a start and a stop with exit 1 in events.ndjson");

    ASSERT_TRUE(terminal.type(Setup::uninstallCommand(installed.resources().string())));
    EXPECT_EQ(readText(user.path(".zshrc")), user.zshrc) << "restored byte for byte";
    EXPECT_EQ(readText(user.path(".claude/settings.json")), user.agentSettings) << "restored byte for byte";
    EXPECT_FALSE(exists(user.path(".ferrovel/setup.json")));
    EXPECT_EQ(terminal.exit(), 0);
    step("the uninstall command restored .zshrc and the agent's settings.json byte for byte");

    if (app) {
        EXPECT_EQ(app->stop(), 0);
    }
}
