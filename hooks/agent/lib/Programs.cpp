/*
 * Finds executables on a PATH-style list and captures the first line a program prints for
 * --version. versionLine spawns the program in its own process group with only stdout piped back.
 * It reads that output through HookFiles::readAll with a byte cap and a timeout, then kills the
 * group and reaps the child.
 */
#include "Programs.h"

#include "HookFiles.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ferrovel::Programs {

std::optional<std::string> find(std::string_view name, std::string_view path)
{
    // Only a bare name is searched for; any name containing a slash is refused.
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    while (true) {
        // "a::b" is tried as a, then the current folder, then b; the last entry is whatever
        // follows the final colon.
        const auto colon = path.find(':');
        std::string dir(path.substr(0, colon));
        if (dir.empty())
            dir = "."; // an empty entry is the current folder, as the shell reads it
        const std::string candidate = dir + "/" + std::string(name);
        struct stat st
        {
        };
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)
            && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return std::nullopt;
        path.remove_prefix(colon + 1);
    }
}

std::optional<std::string> versionLine(const std::string& program, int timeoutMs)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child, except the copy dup2'd onto its stdout.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Its own process group, so that stopping it stops whatever it started too.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const char* argv[] = {program.c_str(), "--version", nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    const auto printed = HookFiles::readAll(out[0], 4096, timeoutMs);
    ::close(out[0]);
    ::kill(-pid, SIGKILL); // done or not, it has said all it will be asked for
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto end = printed.bytes.find('\n');
    std::string line = printed.bytes.substr(0, end);
    if (line.empty())
        return std::nullopt;
    return line;
}

} // namespace ferrovel::Programs
