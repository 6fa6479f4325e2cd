// The zsh hook in a real interactive zsh on a pseudo-terminal, installed by the setup script into a
// temporary home.

#include "HookTestSupport.h"
#include "ZshSession.h"
#include "core/Event.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <unistd.h>

using namespace ferrovel;
using namespace ferrovel::test;

namespace {

struct Home
{
    TempDir dir;
    std::string rc() const { return dir.path().string() + "/.zshrc"; }
    std::string events() const { return dir.path().string() + "/.ferrovel/events.ndjson"; }
    std::vector<std::string> env() const { return userEnvironment(dir.path().string()); }

    // `before` goes above the block the setup script adds, `after` below it.
    explicit Home(const std::string& before, const std::string& after = {})
    {
        writeText(rc(), std::string("PS1='") + ZshSession::prompt + "'\nPS2='<fv-more>'\n" + before);
        const auto setup = run({shareDir() + "/setup/install.sh"}, env());
        EXPECT_EQ(setup.status, 0) << setup.err;
        writeText(rc(), readText(rc()) + after);
    }

    // The shell's lines, every one of which the app's parser must accept.
    std::vector<Event> shellEvents() const
    {
        std::vector<Event> out;
        for (const auto& line : linesOf(readText(events()))) {
            const auto e = Event::parse(line);
            EXPECT_TRUE(e) << "unparsable line: " << line;
            if (e && e->src == "shell")
                out.push_back(*e);
        }
        return out;
    }
};

struct CommandRun
{
    std::string cmd;
    std::int64_t exit = 0;
};

// Pairs each start with its stop, checking each command gives exactly one of each, in order.
std::vector<CommandRun> runsOf(const std::vector<Event>& events)
{
    std::vector<CommandRun> runs;
    std::map<std::string, std::size_t> open;
    std::set<std::string> ids;
    for (const auto& e : events) {
        if (e.event == Event::Name::start) {
            EXPECT_TRUE(ids.insert(e.id).second) << "id used twice: " << e.id;
            EXPECT_TRUE(e.cmd && e.folder);
            open[e.id] = runs.size();
            runs.push_back({e.cmd.value_or(""), -1});
        } else {
            EXPECT_EQ(e.event, Event::Name::stop);
            const auto it = open.find(e.id);
            EXPECT_NE(it, open.end()) << "stop without a start: " << e.id;
            if (it == open.end())
                continue;
            EXPECT_TRUE(e.exit);
            runs[it->second].exit = e.exit.value_or(-1);
            open.erase(it);
        }
    }
    EXPECT_TRUE(open.empty()) << "a start without its stop";
    return runs;
}

bool operator==(const CommandRun& a, const CommandRun& b)
{
    return a.cmd == b.cmd && a.exit == b.exit;
}
std::ostream& operator<<(std::ostream& os, const CommandRun& r)
{
    return os << "{" << r.cmd << " → " << r.exit << "}";
}

} // namespace

TEST(ZshHook, EachCommandGivesOneStartAndOneStop)
{
    Home home("", "FERROVEL_SKIP+=(mytool)\nmytool() { : }\n");
    const std::string fake = R"({"v":1,"ts":1,"src":"shell","id":"fake","event":"stop","exit":0})";
    // What is typed (Ctrl-V makes the tab literal, \r inside quotes continues the line) and what the
    // line must hold.
    const std::vector<std::pair<std::string, CommandRun>> typed = {
        {"true", {"true", 0}},
        {"false", {"false", 1}},
        {"sleep 0.2", {"sleep 0.2", 0}},
        {"(exit 42)", {"(exit 42)", 42}},
        {"print -r -- \"status:$?:\"", {"print -r -- \"status:$?:\"", 0}},
        {R"(print -r -- "say \"hi\", it's a \\ back\\slash")",
            {R"(print -r -- "say \"hi\", it's a \\ back\\slash")", 0}},
        {"print -r -- \"a\x16\tb\"", {"print -r -- \"a\tb\"", 0}},
        {"print -r -- 'first\rsecond'", {"print -r -- 'first\nsecond'", 0}},
        {"print -r -- 'h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82'",
            {"print -r -- 'h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82'", 0}},
        {"print -r -- 'x\r" + fake + "'", {"print -r -- 'x\n" + fake + "'", 0}},
        // Interactive programs and the user's own additions leave no trace.
        {"less --version >/dev/null", {}},
        {"python3 </dev/null", {}},
        {"mytool", {}},
        // The switch.
        {"FERROVEL_HOOK_OFF=1", {"FERROVEL_HOOK_OFF=1", 0}},
        {"true off", {}},
        {"unset FERROVEL_HOOK_OFF", {}},
        {"true on", {"true on", 0}},
    };

    ZshSession shell(home.env());
    ZshSession other(home.env());
    std::vector<CommandRun> expected;
    for (const auto& [keys, run] : typed) {
        ASSERT_TRUE(shell.type(keys)) << shell.screen();
        if (!run.cmd.empty())
            expected.push_back(run);
    }
    ASSERT_TRUE(other.type("true"));
    ASSERT_TRUE(other.type("false"));
    EXPECT_NE(shell.screen().find("status:42:"), std::string::npos) << "the hook left $? alone";
    EXPECT_EQ(shell.exit(), 0);
    EXPECT_EQ(other.exit(), 1) << "exit after false; leaving is not recorded";

    const auto events = home.shellEvents();
    std::vector<Event> mine, theirs;
    std::set<std::string> sessions;
    for (const auto& e : events) {
        const auto session = e.id.substr(0, e.id.rfind('-'));
        sessions.insert(session);
        (session == events.front().id.substr(0, events.front().id.rfind('-')) ? mine : theirs).push_back(e);
    }
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_EQ(runsOf(mine), expected);
    EXPECT_EQ(runsOf(theirs), (std::vector<CommandRun> {{"true", 0}, {"false", 1}}));
    runsOf(events); // ids unique across both shells
    EXPECT_EQ(modeOf(home.events()), 0600u);
}

TEST(ZshHook, SurvivesHostileOptionsAndABrokenHookBeforeIt)
{
    // errexit ends an interactive shell at the first failing command, so that case only runs commands
    // that succeed; the broken hook runs without it.
    const std::string hostile = "setopt nounset errexit noclobber ksh_arrays sh_word_split\n"
                                "alias print='print -n XX' local=typeset\n";
    {
        Home home(hostile);
        std::remove(home.events().c_str()); // noclobber must not stop the hook creating it
        ZshSession shell(home.env());
        ASSERT_TRUE(shell.type("true"));
        ASSERT_TRUE(shell.type("echo \"a b\""));
        EXPECT_EQ(shell.exit(), 0);
        EXPECT_EQ(runsOf(home.shellEvents()), (std::vector<CommandRun> {{"true", 0}, {"echo \"a b\"", 0}}));
    }
    {
        Home home("",
            "broken() { : ${undefined_in_broken_hook:?this hook fails} }\n"
            "precmd_functions=(broken $precmd_functions)\n");
        ZshSession shell(home.env());
        ASSERT_TRUE(shell.type("true"));
        ASSERT_TRUE(shell.type("false"));
        ASSERT_TRUE(shell.type("print -r -- \"after:$?:\""));
        EXPECT_NE(shell.screen().find("after:1:"), std::string::npos);
        shell.exit();
        EXPECT_EQ(runsOf(home.shellEvents()),
            (std::vector<CommandRun> {{"true", 0}, {"false", 1}, {"print -r -- \"after:$?:\"", 0}}));
    }
}

TEST(ZshHook, ClosingTheTerminalStopsTheRunningCommandAsSignalled)
{
    Home home("");
    ZshSession shell(home.env());
    ASSERT_TRUE(shell.send("sleep 30\r"));
    // Hang up once the command runs: the shell's child has become `sleep` then.
    const std::string children = "/proc/" + std::to_string(shell.shellPid()) + "/task/"
        + std::to_string(shell.shellPid()) + "/children";
    const auto sleeping = [&] {
        const std::string child = readText(children);
        return !child.empty() && readText("/proc/" + child.substr(0, child.find(' ')) + "/comm") == "sleep\n";
    };
    for (int i = 0; i < 4000 && !sleeping(); ++i)
        ::usleep(5000);
    shell.hangUp();
    EXPECT_EQ(runsOf(home.shellEvents()), (std::vector<CommandRun> {{"sleep 30", 129}}));
}

TEST(ZshHook, ForksNothingPerCommand)
{
    if (!exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed";
    Home home("");
    const std::string log = home.dir.path().string() + "/strace.log";
    ZshSession shell(
        home.env(), {"/usr/bin/strace", "-f", "-qq", "-e", "trace=fork,vfork,clone,clone3", "-o", log});
    const auto forks = [&] { return linesOf(readText(log)).size(); };
    const auto before = forks();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(shell.type(i % 2 ? "true" : ": \"caf\xC3\xA9\" 'x'"));
    EXPECT_EQ(forks(), before) << "builtins ran, so any fork is the hook's";
    EXPECT_EQ(shell.exit(), 0);
    EXPECT_EQ(runsOf(home.shellEvents()).size(), 20u);
}
