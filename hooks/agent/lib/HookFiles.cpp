/*
 * File helpers for the hooks: finding the home and shared folders, making folders, appending an
 * event line, reading standard input within a time and size limit, and reading and rewriting
 * config files. A config write goes to a temporary file that is renamed over the target, after an
 * optional backup of the previous text, so a reader finds either the old file or the new one
 * whole. Opens accept only regular files.
 */
#include "HookFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ferrovel::HookFiles {

namespace {

// Examples: "a/b" gives "a", "/a" gives "/", and "a" gives ".".
std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The home folder the user database records for this user; empty without one.
std::string databaseHome()
{
    // If the user's entry does not fit in the buffer, getpwuid_r fails and the result is empty.
    std::vector<char> buffer(16384);
    passwd pw {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

std::string homeDir()
{
    // HOME wins when it is set and not empty; then the user database; then "/".
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    const std::string recorded = databaseHome();
    return recorded.empty() ? "/" : recorded;
}

std::string sharedDir()
{
    // Unlike homeDir, this prefers the database's home, so the folder does not move with a changed
    // HOME. HOME is used only when the database has no entry.
    const std::string recorded = databaseHome();
    return (recorded.empty() ? homeDir() : recorded) + "/.ferrovel";
}

bool makeDirs(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st
    {
    };
    // An existing path succeeds only if it is a folder; a file in its place makes the call fail.
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = parentOf(path);
    // Recurses upward to the first ancestor that exists. The recursion stops at "/" and at ".",
    // because each is its own parent.
    if (parent != path && !makeDirs(parent))
        return false;
    // EEXIST is accepted because another process may create the folder between the stat and the
    // mkdir.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

int openRegular(const std::string& path, int flags, mode_t mode)
{
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps the open of a
    // FIFO from waiting for a peer. fstat then turns away anything that is not a regular file,
    // with EINVAL.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool appendLine(const std::string& file, std::string_view line)
{
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT;
    int fd = openRegular(file, flags, 0600);
    // Only a missing folder gets a retry. makeDirs's result is not checked; the second open
    // reports any failure.
    if (fd < 0 && errno == ENOENT) {
        makeDirs(parentOf(file));
        fd = openRegular(file, flags, 0600);
    }
    if (fd < 0)
        return false;
    // One call only: a second write for a remainder could land after another writer's line.
    const ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
    // A short write counts as a failure.
    return n == static_cast<ssize_t>(line.size());
}

Input readAll(int fd, std::size_t limit, int timeoutMs)
{
    Input in;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<char> chunk(65536);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd p {fd, POLLIN, 0};
        // poll waits at most the time left, so the whole read stays within timeoutMs.
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        // EAGAIN can come from a descriptor in non-blocking mode; the loop goes back to poll.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        const auto got = static_cast<std::size_t>(n);
        // bytes never exceeds limit, so this cannot underflow. Example: with limit 100, 90 bytes
        // held and 30 read, 10 are kept and truncated is set. Reading then goes on to the end or
        // the deadline, dropping the rest.
        const std::size_t room = limit - in.bytes.size();
        in.bytes.append(chunk.data(), std::min(got, room));
        if (got > room)
            in.truncated = true;
    }
    return in;
}

std::optional<std::string> readFile(const std::string& path, bool* missing, std::string* why)
{
    if (missing)
        *missing = false;
    // Without O_NONBLOCK a FIFO put in the file's place would wait for a writer for ever; only a regular
    // file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        if (why)
            *why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why)
            *why = "it is not a regular file (a FIFO, a device or a folder)";
        return std::nullopt;
    }
    std::string out;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

std::optional<std::string> editTarget(const std::string& path, std::string& error)
{
    struct stat st
    {
    };
    // Only a symbolic link is resolved; a plain file or a missing path comes back as given.
    // realpath follows the whole chain, so the rename in writeAtomically replaces the final file,
    // not the link.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        error = path + " is a symbolic link that leads to no file (" + std::strerror(errno)
            + "); create the file it points to, or remove the link";
        return std::nullopt;
    }
    std::string out = real;
    std::free(real);
    return out;
}

std::string backupPath(const std::string& path)
{
    return path + ".ferrovel-backup";
}

bool replaceWithBackup(const std::string& path, const std::optional<std::string>& previous,
    const std::optional<std::string>& contents, mode_t newMode, std::string& error)
{
    // The backup is written first, and if it fails the file is left untouched. Without previous
    // text, no backup is made.
    if (previous && !writeAtomically(backupPath(path), *previous, 0600, error)) {
        error += "; " + path + " was left unchanged";
        return false;
    }
    if (contents)
        return writeAtomically(path, *contents, newMode, error);
    // No contents means the file is removed; a file already missing counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool writeAtomically(const std::string& path, std::string_view contents, mode_t newMode, std::string& error)
{
    const std::string dir = parentOf(path);
    if (!makeDirs(dir)) {
        error = "cannot create the folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    mode_t mode = newMode;
    struct stat st
    {
    };
    // An existing file keeps its permission bits; newMode applies only to a new file.
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    std::string temp = path + ".ferrovel-XXXXXX";
    // The temporary file sits in the target's folder, so the rename stays on one file system and
    // replaces the target in one step.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write in " + dir + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    // fsync before the rename, so the renamed file has its data on disk.
    ok = ok && ::fsync(fd) == 0;
    // errno is saved before close, which can change it, so a write or fsync failure is the one
    // reported.
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
    ::unlink(temp.c_str());
    return false;
}

} // namespace ferrovel::HookFiles
