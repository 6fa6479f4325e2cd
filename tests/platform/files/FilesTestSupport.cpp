/*
 * Helpers for the file tests: whole-file reads and writes, single-write appends, mode bits, polled
 * waits, child processes and counts of open descriptors and threads taken from /proc. spawn and
 * run both start children from the test's environment, and both leave the reaping to waitFor.
 * runUnprivileged forks, drops root inside the child and also reports through waitFor, so body
 * cannot change the parent's state.
 */
#include "FilesTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Children get this environment, so variables a test has set with setenv reach the program it
// starts.
extern char** environ;

namespace fs = std::filesystem;

namespace ferrovel::testing {

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, because the stream copy then moves no
    // characters.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    // Creates the file or truncates it, but the parent folder must already exist.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void appendFile(const fs::path& path, const std::string& bytes)
{
    // The mode 0600 applies only when the file is created; an existing file keeps its mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.string());
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (written != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("short append to " + path.string());
}

unsigned fileMode(const fs::path& path)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    // The mask keeps the permission bits and the setuid, setgid and sticky bits but drops the
    // file-type bits, so a folder compares directly against 0700. A path that cannot be stat'ed
    // gives 0.
    return st.st_mode & 07777;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        // Once the bound has passed, done() is asked one last time, so a condition that came true
        // during the final sleep still counts as met.
        if (std::chrono::steady_clock::now() > end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0] must be a path; run uses posix_spawnp and can
    // start a bare name such as "cmake".
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

int waitFor(int pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child killed by a signal gives -1, just as a waitpid error does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::vector<std::string>& argv, std::string* output)
{
    int pipeFds[2];
    // Both pipe ends are close-on-exec; the dup2 onto descriptor 1 gives the child a standard
    // output that survives exec, while the child's copies of the original ends close.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    // The pipe is drained before waitFor, so a child with more output than the pipe holds is never
    // left blocked on a full pipe. An interrupted read is retried.
    while ((got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    // The pipe has already been drained and closed on this path, so a failed start leaks no
    // descriptor.
    if (started != 0)
        return -1;
    if (output != nullptr)
        *output = text;
    return waitFor(pid);
}

int openDescriptorCount()
{
    int count = 0;
    // The iterator's own open handle on the folder is counted too; it is there for every call, so
    // it cancels out when two counts are compared.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

int threadCount()
{
    int count = 0;
    // /proc/self/task has one entry per thread of this process.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

int runUnprivileged(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Only root drops privileges. Supplementary groups and the group are given up before the
        // user, because after setuid the child would no longer be allowed to change them. A
        // failure exits with 99.
        if (::geteuid() == 0) {
            const struct passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0
                || ::setuid(nobody->pw_uid) != 0)
                ::_exit(99);
        }
        // A body that throws gives 98. The child leaves through _exit, so the forked copy never
        // runs the parent's exit handlers or static destructors.
        int status = 98;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    return waitFor(pid);
}

fs::path testBinDir()
{
    // /proc/self/exe resolves to the running test binary, wherever it was started from.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

} // namespace ferrovel::testing
