/*
 * Tests TerminalPlace. gather collects the process's terminal details (pid, window, tmux server
 * and pane, terminal program) from environment variables and keeps only values that pass its
 * checks. agentPid walks a process's ancestors to find the agent. The environment is passed in as
 * a lookup function, so cases need no real variables. One test carries the gathered details
 * through EventLine::format and Event::parse. Another forks a child and a grandchild so the
 * ancestor walk has a real chain to climb.
 */
#include "TerminalPlace.h"

#include "EventLine.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace ferrovel;

namespace {

TerminalPlace::Environment environment(const std::map<std::string, std::string>& vars)
{
    // The lambda captures the map by value, so the c_str pointers it returns stay valid for as
    // long as the function object lives, not just the caller's map.
    return [vars](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

} // namespace

TEST(TerminalPlace, TakesSaneValuesFromTheEnvironmentAndLeavesTheRestOut)
{
    TerminalInfo everything;
    everything.pid = 77;
    everything.window = 4194311;
    everything.tmux = "/tmp/tmux-1000/work,901,2";
    everything.pane = "%4";
    everything.program = "kitty";
    TerminalInfo pidOnly;
    pidOnly.pid = 77;

    struct Case
    {
        const char* what;
        std::map<std::string, std::string> env;
        TerminalInfo want;
    };
    // Any rejected value falls back to the pid alone. WINDOWID must be a decimal that fits in 32
    // bits, so 4294967296 (2^32) fails. A pane needs TMUX to be set and must start with %. A
    // control character in TMUX drops the server, and with it the otherwise valid pane.
    const Case cases[] = {
        {"everything",
            {{"WINDOWID", "4194311"}, {"TMUX", "/tmp/tmux-1000/work,901,2"}, {"TMUX_PANE", "%4"},
                {"TERM_PROGRAM", "kitty"}},
            everything},
        {"nothing", {}, pidOnly},
        {"a window that is no number", {{"WINDOWID", "0x400007"}}, pidOnly},
        {"a window past 32 bits", {{"WINDOWID", "4294967296"}}, pidOnly},
        {"a pane without a server", {{"TMUX_PANE", "%4"}}, pidOnly},
        {"a pane that is no pane", {{"TMUX", "/tmp/t,1,0"}, {"TMUX_PANE", "4"}}, pidOnly},
        {"control characters", {{"TERM_PROGRAM", "a\x1b]0;x\x07"}, {"TMUX", "/t\n,1,0"}, {"TMUX_PANE", "%1"}},
            pidOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = TerminalPlace::gather(environment(c.env), 77);
        ASSERT_TRUE(info);
        EXPECT_EQ(*info, c.want);
    }
    // With no environment values and no pid, gather returns no details at all rather than an empty
    // set.
    EXPECT_FALSE(TerminalPlace::gather(environment({}), std::nullopt)) << "nothing known, nothing said";
}

TEST(TerminalPlace, TheLineCarriesThePlaceThroughTheAppsParser)
{
    Event e;
    e.ts = 1;
    e.src = "claude";
    e.id = "s1";
    e.kind = "agent";
    e.event = Event::Name::start;
    // A 5000-byte folder plus every terminal field at its maximum push the line toward its limit;
    // the terminal details must still come back exactly while the line stays under maxLineBytes.
    e.folder = std::string(5000, 'f');
    TerminalInfo where;
    where.pid = TerminalInfo::maxPid;
    where.window = TerminalInfo::maxWindow;
    where.tmux = std::string(200, 't');
    where.pane = "%123456";
    where.program = std::string(64, 'p');
    e.term = where;
    const std::string line = EventLine::format(e);
    EXPECT_LT(line.size(), EventLine::maxLineBytes);
    const auto back = Event::parse(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->term, where);
}

TEST(TerminalPlace, TheAgentIsTheFirstAncestorPastTheShellWrapper)
{
    // This test stands for the agent; it runs `sh -c` as the agent does, whose child asks.
    int pipe[2];
    // The process tree is test, then wrapper, then hook. The hook asks for its agent starting from
    // its own pid and sends the answer through the pipe, because an expectation in a forked child
    // would not reach the test; -1 stands for no answer.
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t wrapper = ::fork();
    if (wrapper == 0) {
        const pid_t hook = ::fork();
        if (hook == 0) {
            ::close(pipe[0]);
            // An empty environment means no CLAUDE_PID, so the answer comes from the ancestor walk
            // alone.
            const auto pid = TerminalPlace::agentPid(environment({}), ::getpid());
            const std::int64_t value = pid.value_or(-1);
            (void)!::write(pipe[1], &value, sizeof value);
            ::_exit(0);
        }
        ::waitpid(hook, nullptr, 0);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::int64_t seen = 0;
    // read blocks until the grandchild has written, and the full eight bytes must arrive for the
    // value to count.
    ASSERT_EQ(::read(pipe[0], &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
    ::close(pipe[0]);
    ::waitpid(wrapper, nullptr, 0);
    // The forked parent is no shell, so it counts as the agent; a real `sh -c` is skipped (see the
    // program-level test of the hook).
    EXPECT_EQ(seen, wrapper);

    // $CLAUDE_PID names the agent when it is one of the ancestors, and nothing else is believed.
    EXPECT_EQ(TerminalPlace::agentPid(environment({{"CLAUDE_PID", std::to_string(::getppid())}}), ::getpid()),
        ::getppid());
    // CLAUDE_PID=1 names init, which the walk never reaches, so the hint is ignored and the parent
    // found by the walk is returned.
    EXPECT_EQ(TerminalPlace::agentPid(environment({{"CLAUDE_PID", "1"}}), ::getpid()), ::getppid())
        << "init is an ancestor of everything but never the agent's own: the walk stops short of it";
}
