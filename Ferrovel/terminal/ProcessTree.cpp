/*
 * Reads the user's processes from /proc. isOwn checks that a pid's directory exists and is owned
 * by the current uid, and parentOf and startTimeOf parse /proc/PID/stat only after that check
 * passes. selfAndAncestors climbs through parentOf from a pid towards init. It stops at the first
 * parent that is gone or not the user's, or after maxDepth entries.
 */
#include "terminal/ProcessTree.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrovel::ProcessTree {

namespace {

constexpr int maxDepth = 64;

std::string procPath(std::int64_t pid, const char* leaf)
{
    return "/proc/" + std::to_string(pid) + "/" + leaf;
}

} // namespace

bool isOwn(std::int64_t pid)
{
    if (pid < 1)
        return false;
    struct stat st
    {
    };
    // stat on the /proc/PID/ directory fails once the process is gone, and the directory's owner
    // is compared with the real uid.
    return ::stat(procPath(pid, "").c_str(), &st) == 0 && st.st_uid == ::getuid();
}

std::optional<std::int64_t> parentOf(std::int64_t pid)
{
    if (!isOwn(pid))
        return std::nullopt;
    std::ifstream in(procPath(pid, "stat"));
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (comm) state ppid …": comm may hold spaces and parentheses, so read after the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size())
        return std::nullopt;
    // The state is one character, so the parent pid starts four characters after ')'.
    const char* first = stat.data() + close + 4; // past ") S "
    const char* last = stat.data() + stat.size();
    std::int64_t parent = 0;
    if (std::from_chars(first, last, parent).ec != std::errc {} || parent < 1)
        return std::nullopt;
    return parent;
}

std::optional<std::uint64_t> startTimeOf(std::int64_t pid)
{
    if (!isOwn(pid))
        return std::nullopt;
    std::ifstream in(procPath(pid, "stat"));
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After the command's closing ')' come the fields from the 3rd on; the start time is the 22nd.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // Each pass skips spaces to the start of a field and, unless that field is the 22nd, jumps to
    // the space after it. Field 3 is the state right after ')'.
    std::size_t at = close + 1;
    for (int field = 3; field <= 22; ++field) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos)
            return std::nullopt;
        if (field == 22) {
            std::uint64_t ticks = 0;
            const auto end = stat.data() + stat.size();
            if (std::from_chars(stat.data() + at, end, ticks).ec != std::errc {})
                return std::nullopt;
            return ticks;
        }
        at = stat.find(' ', at);
        if (at == std::string::npos)
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::int64_t> selfAndAncestors(std::int64_t pid)
{
    std::vector<std::int64_t> chain;
    if (!isOwn(pid))
        return chain;
    chain.push_back(pid);
    // The chain holds at most maxDepth pids, pid itself included, which bounds the walk.
    while (static_cast<int>(chain.size()) < maxDepth) {
        const auto parent = parentOf(chain.back());
        if (!parent || !isOwn(*parent))
            break;
        chain.push_back(*parent);
    }
    return chain;
}

} // namespace ferrovel::ProcessTree
