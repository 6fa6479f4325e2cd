/*
 * Test helpers that start a program with pipes on its three standard streams, build a fixed
 * environment that points nss_wrapper at a per-home user database, and read, write and inspect
 * files. run feeds stdin and drains stdout and stderr in one poll loop under a deadline, then
 * reaps the child and folds its wait status into one number. environmentWithHome and
 * userEnvironment share user databases kept in function-local statics, so each distinct account
 * home gets one database for the life of the test program. The file helpers stand alone.
 */
#include "HookTestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrovel::test {

Finished run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
    const std::string& input, int timeoutMs)
{
    // All six ends are close-on-exec, so the child keeps only the three that dup2 places on 0, 1
    // and 2; otherwise the child would also hold the write ends of its own output pipes and the
    // reads below would never see end of file.
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Both arrays point into the caller's strings, which outlive the spawn, and end in the null
    // entry exec requires; the child gets exactly env as its environment.
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    // The parent's copies of the child's ends are closed on success and failure alike; an open
    // out[1] or err[1] here would keep read from ever returning 0.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);

    Finished f;
    std::size_t written = 0;
    int toChild = in[1];
    // Empty input closes stdin at once, so the child sees end of file instead of waiting for data.
    if (input.empty()) {
        ::close(toChild);
        toChild = -1;
    }
    bool outOpen = true, errOpen = true;
    using clock = std::chrono::steady_clock;
    // One deadline covers the whole exchange, not each poll.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    // The loop lasts until both outputs reach end of file and stdin is finished; a finished stream
    // is passed to poll as fd -1, which poll skips.
    while (outOpen || errOpen || toChild >= 0) {
        pollfd fds[3]
            = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}, {toChild, POLLOUT, 0}};
        // Recomputed each round so poll never waits past the deadline: with timeoutMs 60000 and
        // 59990 ms gone, left is 10 and poll waits at most 10 ms.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        // After SIGKILL the loop ends and waitpid below reaps the child, so a hang reports 128 + 9
        // = 137.
        if (left <= 0) {
            // Hung: a failure of the program under test, reported as killed.
            ::kill(pid, SIGKILL);
            break;
        }
        // EINTR just starts another round; any other poll error leaves the loop, and waitpid below
        // still waits for the child.
        if (::poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2; ++k) {
            // POLLHUP also leads to a read: it returns data until the pipe is drained, then 0,
            // which marks the stream closed; a large output comes in 64 KiB pieces over several
            // rounds.
            if (!(fds[k].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0)
                (k == 0 ? f.out : f.err).append(buffer, static_cast<std::size_t>(n));
            else
                (k == 0 ? outOpen : errOpen) = false;
        }
        // Readiness includes POLLERR and POLLHUP so a child that closed its stdin is noticed; a
        // write returning 0 or less ends the input stream.
        if (toChild >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // Input goes at most 64 KiB per round, so reads of the child's output interleave with
            // writing a large payload.
            const ssize_t n = ::write(
                toChild, input.data() + written, std::min<std::size_t>(input.size() - written, 65536));
            if (n > 0)
                written += static_cast<std::size_t>(n);
            if (n <= 0 || written == input.size()) {
                ::close(toChild);
                toChild = -1;
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit(3) gives 3; a child killed by signal 9 gives 137, matching the status documented on
    // Finished.
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return f;
}

namespace {

// A user database of one entry, this process's user with the given home, for nss_wrapper. The files live
// as long as the test program: every environment made for that home shares them.
std::string userDatabaseFor(const std::string& accountHome)
{
    // The directories are held by pointer and are never removed from these statics, so a path
    // recorded in byHome stays valid for the whole test program.
    static std::vector<std::unique_ptr<TempDir>> databases;
    static std::map<std::string, std::string> byHome;
    // A second call for the same home returns the same database, so its files are shared.
    if (const auto it = byHome.find(accountHome); it != byHome.end())
        return it->second;
    // Checked before anything is created, so a missing library leaves no entry cached for that
    // home.
    if (!std::filesystem::exists("/usr/lib/x86_64-linux-gnu/libnss_wrapper.so")
        && !std::filesystem::exists("/usr/lib/libnss_wrapper.so"))
        throw std::runtime_error("libnss-wrapper is missing (scripts/deps installs it)");
    auto& dir = databases.emplace_back(std::make_unique<TempDir>());
    // The entry carries the real uid and gid so lookups by this process's uid find the given home;
    // uid 1000, gid 1000 and home /tmp/h give "tester:x:1000:1000:Tester:/tmp/h:/bin/sh".
    const std::string uid = std::to_string(::getuid());
    const std::string gid = std::to_string(::getgid());
    writeText(
        (*dir / "passwd").string(), "tester:x:" + uid + ":" + gid + ":Tester:" + accountHome + ":/bin/sh\n");
    writeText((*dir / "group").string(), "tester:x:" + gid + ":\n");
    return byHome[accountHome] = dir->path().string();
}

} // namespace

std::vector<std::string> userEnvironment(const std::string& home, const std::vector<std::string>& extra)
{
    // The account home and $HOME are the same path here.
    return environmentWithHome(home, home, extra);
}

std::vector<std::string> environmentWithHome(
    const std::string& accountHome, const std::string& home, const std::vector<std::string>& extra)
{
    // Made or reused first; it throws if nss_wrapper is absent.
    const std::string database = userDatabaseFor(accountHome);
    std::vector<std::string> env
        = {"HOME=" + home, "PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C.UTF-8", "TERM=xterm", "USER=tester",
            // The hooks look the home up in the user database, so the test's user gets a database of its own.
            "LD_PRELOAD=libnss_wrapper.so", "NSS_WRAPPER_PASSWD=" + database + "/passwd",
            "NSS_WRAPPER_GROUP=" + database + "/group",
            // Sanitized builds insist on their runtime coming first; the preloaded wrapper comes before it.
            "ASAN_OPTIONS=verify_asan_link_order=0"};
    // The caller's entries follow the defaults, in order.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::string readText(const std::string& path)
{
    // Binary mode keeps bytes as they are; a missing or unreadable file yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text)
{
    // Missing parent folders are created first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream truncates the file and is flushed and closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << text;
}

// Splits on '\n' without keeping it; a trailing newline adds no empty last line: "a\nb\n" gives
// {"a","b"}, "a\n\nb" gives {"a","","b"}, "" gives none.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool exists(const std::string& path)
{
    struct stat st
    {
    };
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

unsigned modeOf(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows links; only permission, setuid, setgid and sticky bits are kept, so a regular
    // file with st_mode 0100600 gives 0600, and a missing path gives 0.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string binDir()
{
    // Both paths come from compile-time definitions.
    return FERROVEL_TEST_BIN_DIR;
}
std::string shareDir()
{
    return FERROVEL_TEST_SHARE_DIR;
}

} // namespace ferrovel::test
