/*
 * Helpers the shell hook tests share. ShellHome lays out a temporary home and reads its events
 * file back as shell events. runsOf pairs those starts and stops into CommandRun values, which
 * tests compare with what they typed. charactersOf, escaped and longestPrefix give the reference
 * cut of a long text under a budget of escaped bytes.
 */
#include "ShellTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <unistd.h>

namespace ferrovel::test {

ShellHome::ShellHome(std::string rcName)
    : rcName(std::move(rcName))
{
}

// The setup script runs on a file that already holds `head`. The file is read again afterwards, so
// `tail` lands below whatever the script appended.
void ShellHome::install(const std::string& head, const std::string& tail)
{
    writeText(rc(), head);
    const auto setup = run({shareDir() + "/setup/install.sh"}, env());
    EXPECT_EQ(setup.status, 0) << setup.err;
    writeText(rc(), readText(rc()) + tail);
}

// Every line is checked, whatever its source: it must be under 4096 bytes and must parse. A line
// that does not parse is reported and skipped.
std::vector<Event> ShellHome::shellEvents() const
{
    std::vector<Event> out;
    for (const auto& line : linesOf(readText(events()))) {
        EXPECT_LT(line.size(), 4096u);
        const auto e = Event::parse(line);
        EXPECT_TRUE(e) << "unparsable line: " << line;
        if (e && e->src == "shell")
            out.push_back(*e);
    }
    return out;
}

// An empty folder on either side matches any folder, so an expectation may leave the folder out.
bool operator==(const CommandRun& a, const CommandRun& b)
{
    return a.cmd == b.cmd && a.exit == b.exit
        && (a.folder.empty() || b.folder.empty() || a.folder == b.folder);
}

std::ostream& operator<<(std::ostream& os, const CommandRun& r)
{
    return os << "{" << r.cmd << " → " << r.exit << (r.folder.empty() ? "" : " in " + r.folder) << "}";
}

// `open` maps each id to its run's index and its start time. A start adds a run with exit -1 until
// its stop fills it in. A stop with no open start is reported and ignored.
std::vector<CommandRun> runsOf(const std::vector<Event>& events)
{
    std::vector<CommandRun> runs;
    std::map<std::string, std::pair<std::size_t, Ms>> open;
    std::set<std::string> ids;
    for (const auto& e : events) {
        if (e.event == Event::Name::start) {
            EXPECT_TRUE(ids.insert(e.id).second) << "id used twice: " << e.id;
            EXPECT_TRUE(e.cmd && e.folder);
            open[e.id] = {runs.size(), e.ts};
            runs.push_back({e.cmd.value_or(""), -1, e.folder.value_or("")});
        } else {
            EXPECT_EQ(e.event, Event::Name::stop);
            const auto it = open.find(e.id);
            EXPECT_NE(it, open.end()) << "stop without a start: " << e.id;
            if (it == open.end())
                continue;
            EXPECT_TRUE(e.exit) << e.id;
            EXPECT_GE(e.ts, it->second.second) << e.id;
            runs[it->second.first].exit = e.exit.value_or(-1);
            open.erase(it);
        }
    }
    EXPECT_TRUE(open.empty()) << "a start without its stop";
    return runs;
}

std::vector<CommandRun> typeAll(
    ZshSession& shell, const std::vector<std::pair<std::string, CommandRun>>& typed)
{
    std::vector<CommandRun> expected;
    for (const auto& [keys, run] : typed) {
        EXPECT_TRUE(shell.type(keys)) << keys << "\n" << shell.screen();
        if (!run.cmd.empty())
            expected.push_back(run);
    }
    return expected;
}

// 4000 tries 5 ms apart give about 20 s, and one final call then decides.
bool waitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 4000; ++i) {
        if (done())
            return true;
        ::usleep(5000);
    }
    return done();
}

void hangUpWhileSleeping(ZshSession& shell)
{
    ASSERT_TRUE(shell.send("sleep 30\r"));
    // The children file lists the shell's direct child pids, separated by spaces. The first
    // child's comm reads `sleep\n` once the shell has exec'd the command.
    const std::string children = "/proc/" + std::to_string(shell.shellPid()) + "/task/"
        + std::to_string(shell.shellPid()) + "/children";
    EXPECT_TRUE(waitUntil([&] {
        const std::string child = readText(children);
        return !child.empty() && readText("/proc/" + child.substr(0, child.find(' ')) + "/comm") == "sleep\n";
    }));
    shell.hangUp();
}

// An id without '-' is returned whole, since rfind then gives npos.
std::string sessionOf(const Event& e)
{
    return e.id.substr(0, e.id.rfind('-'));
}

// The cut case keeps only the first 16 bytes of the long name. The hostile and out-of-range cases
// expect nothing at all, not even the TMUX_PANE=%7 that the full case keeps.
std::vector<TermCase> termCases()
{
    TerminalInfo full;
    full.window = 41943047;
    full.tmux = "/tmp/tmux-1000/default,4242,0";
    full.pane = "%7";
    full.program = "WezTerm";
    TerminalInfo cut;
    cut.program = "a-terminal-whose";
    return {
        {"nothing set", {}, {}},
        {"everything",
            {"WINDOWID=41943047", "TMUX=/tmp/tmux-1000/default,4242,0", "TMUX_PANE=%7",
                "TERM_PROGRAM=WezTerm"},
            full},
        {"hostile values",
            {"WINDOWID=12;rm -rf ~", "TMUX=/tmp/x\",\"pid\":1,\"y", "TMUX_PANE=%7", "TERM_PROGRAM=a\\b"}, {}},
        {"out of range", {"WINDOWID=4294967296", "TMUX=/tmp/tmux-1000/default,1,0", "TMUX_PANE=%123456"}, {}},
        {"a long program name", {"TERM_PROGRAM=a-terminal-whose-name-goes-on"}, cut},
    };
}

// The lead byte sets the length (C2–DF two bytes, E0–EF three, F0–F4 four), and each following
// byte must be 10xxxxxx. A failure gives U+FFFD and advances one byte only, so a trailing \xE6\x97
// yields two replacements.
std::vector<std::string> charactersOf(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char b = byte(i);
        std::size_t n = b < 0x80     ? 1
            : b >= 0xC2 && b <= 0xDF ? 2
            : b >= 0xE0 && b <= 0xEF ? 3
            : b >= 0xF0 && b <= 0xF4 ? 4
                                     : 0;
        bool ok = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = (byte(i + k) & 0xC0) == 0x80;
        if (ok && n > 2) {
            // No overlong forms, no surrogates, nothing beyond U+10FFFF.
            const unsigned second = byte(i + 1);
            ok = !(b == 0xE0 && second < 0xA0) && !(b == 0xED && second >= 0xA0)
                && !(b == 0xF0 && second < 0x90) && !(b == 0xF4 && second >= 0x90);
        }
        if (ok) {
            out.push_back(text.substr(i, n));
            i += n;
        } else {
            out.emplace_back("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

std::string escaped(const std::string& c)
{
    if (c == "\"" || c == "\\")
        return "\\" + c;
    if (c == "\n")
        return "\\n";
    if (c == "\t")
        return "\\t";
    if (c == "\r")
        return "\\r";
    if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x20) {
        char out[8];
        std::snprintf(out, sizeof out, "\\u%04x", static_cast<unsigned char>(c[0]));
        return out;
    }
    return c;
}

// Stops at the first character whose escaped form would pass the budget. For a\"b with budget 3:
// 'a' uses 1, the quote 2 more, and 'b' would make 4, giving {a\", 3}. `used` counts escaped
// bytes, while `kept` holds the raw characters.
std::pair<std::string, std::size_t> longestPrefix(const std::string& text, std::size_t budget)
{
    std::string kept;
    std::size_t used = 0;
    for (const auto& c : charactersOf(text)) {
        const auto size = escaped(c).size();
        if (used + size > budget)
            break;
        used += size;
        kept += c;
    }
    return {kept, used};
}

} // namespace ferrovel::test
