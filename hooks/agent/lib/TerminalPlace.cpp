/*
 * Walks the hook's ancestors through /proc to find the agent's process, and picks terminal details
 * from environment variables, keeping only values that pass length and character checks.
 * agentPid() collects the chain of parents, prefers a $CLAUDE_PID found in it and otherwise skips
 * shell wrappers. gather() combines that pid with $WINDOWID, the tmux pair and $TERM_PROGRAM.
 */
#include "TerminalPlace.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel::TerminalPlace {

namespace {

struct Process
{
    std::int64_t parent = 0;
    std::string name;
};

std::string slurp(const std::string& path)
{
    // An unreadable file yields an empty string, which processOf() and isCommandWrapper() read as
    // nothing known.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "pid (comm) state ppid …": comm may hold spaces and parentheses, so the fields after it are read from
// the last ')'.
std::optional<Process> processOf(std::int64_t pid)
{
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 4 >= stat.size())
        return std::nullopt;
    Process p;
    p.name = stat.substr(open + 1, close - open - 1);
    // After the last ')' come a space, the one-letter state and another space, so the parent pid
    // starts four bytes on: in "12 (a b) S 7 …" it reads 7.
    const char* first = stat.data() + close + 4;
    if (std::from_chars(first, stat.data() + stat.size(), p.parent).ec != std::errc {})
        return std::nullopt;
    return p;
}

// A shell that runs one command line for the agent: `sh -c '…'`.
bool isCommandWrapper(std::int64_t pid, const Process& p)
{
    static constexpr std::string_view shells[] = {"sh", "dash", "bash", "zsh"};
    bool shell = false;
    for (auto s : shells)
        shell = shell || p.name == s;
    if (!shell)
        return false;
    const std::string cmdline = slurp("/proc/" + std::to_string(pid) + "/cmdline");
    for (std::size_t at = 0; at < cmdline.size();) {
        const auto end = cmdline.find('\0', at);
        const std::string_view arg(
            cmdline.data() + at, (end == std::string::npos ? cmdline.size() : end) - at);
        // A single-dash option word that holds c, such as -c or -ec, marks a command string; long
        // options starting with two dashes are passed over.
        if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-' && arg.find('c') != std::string_view::npos)
            return true;
        at = end == std::string::npos ? cmdline.size() : end + 1;
    }
    return false;
}

std::optional<std::int64_t> number(const char* text, std::int64_t max)
{
    // A leading zero is refused, so "0" and "012" both give nothing; the whole text must be digits
    // with a value from 1 to `max`.
    if (!text || !*text || *text == '0')
        return std::nullopt;
    const std::string_view s(text);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc {} || end != s.data() + s.size() || value < 1 || value > max)
        return std::nullopt;
    return value;
}

// Printable text without control characters, at most `max` bytes; anything else is left out.
std::optional<std::string> plain(const char* text, std::size_t max)
{
    if (!text || !*text)
        return std::nullopt;
    const std::string_view s(text);
    if (s.size() > max)
        return std::nullopt;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
    return std::string(s);
}

} // namespace

std::optional<std::int64_t> agentPid(const Environment& env, pid_t self)
{
    std::vector<std::pair<std::int64_t, Process>> chain;
    std::int64_t pid = self;
    // Goes at most 16 steps up, stopping at pid 1 or at the first entry /proc cannot give; the
    // hook itself is walked through but left out of the chain.
    for (int depth = 0; depth < 16 && pid > 1; ++depth) {
        const auto p = processOf(pid);
        if (!p)
            break;
        if (pid != self)
            chain.emplace_back(pid, *p);
        pid = p->parent;
    }
    // A claimed pid counts only when it is one of the ancestors, so a $CLAUDE_PID naming any other
    // process falls through to the wrapper rule.
    if (const auto claimed = number(env("CLAUDE_PID"), TerminalInfo::maxPid))
        for (const auto& [ancestor, process] : chain)
            if (ancestor == *claimed)
                return ancestor;
    for (const auto& [ancestor, process] : chain)
        if (!isCommandWrapper(ancestor, process))
            return ancestor;
    return std::nullopt;
}

std::optional<TerminalInfo> gather(const Environment& env, std::optional<std::int64_t> pid)
{
    TerminalInfo info;
    info.pid = pid;
    info.window = number(env("WINDOWID"), TerminalInfo::maxWindow);
    const auto pane = plain(env("TMUX_PANE"), 12);
    // The tmux values are kept only as a pair, and only when the pane looks like %3: a percent
    // sign followed by at least one digit and nothing else.
    if (const auto tmux = plain(env("TMUX"), 200); tmux && pane && pane->size() >= 2 && (*pane)[0] == '%'
        && pane->find_first_not_of("0123456789", 1) == std::string::npos) {
        info.tmux = tmux;
        info.pane = pane;
    }
    info.program = plain(env("TERM_PROGRAM"), 64);
    // The pid alone may be all there is; nothing is returned only when TerminalInfo::isEmpty()
    // finds no field set.
    if (info.isEmpty())
        return std::nullopt;
    return info;
}

} // namespace ferrovel::TerminalPlace
