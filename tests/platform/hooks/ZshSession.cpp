#include "ZshSession.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrovel::test {

namespace {
// Only a guard against a hung shell; a healthy one answers in milliseconds.
constexpr int stuckMs = 20000;
} // namespace

ZshSession::ZshSession(const std::vector<std::string>& env, const std::vector<std::string>& wrapper,
    const std::vector<std::string>& shell)
{
    winsize size {};
    size.ws_row = 40;
    size.ws_col = 200;
    pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        std::vector<char*> envp;
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // Start the shell as a terminal emulator would: default signal handling, nothing blocked.
        for (int sig = 1; sig < NSIG; ++sig)
            ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        std::vector<char*> argv;
        for (const auto& w : wrapper)
            argv.push_back(const_cast<char*>(w.c_str()));
        for (const auto& w : shell)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Writes go out as the terminal takes them (see send()).
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    waitForPrompt();
}

ZshSession::~ZshSession()
{
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (master >= 0)
        ::close(master);
}

std::size_t ZshSession::promptsSeen() const
{
    std::size_t n = 0;
    for (auto at = output.find(prompt); at != std::string::npos; at = output.find(prompt, at + 1))
        ++n;
    return n;
}

bool ZshSession::readUntil(std::size_t wanted)
{
    char buffer[4096];
    while (promptsSeen() < wanted) {
        pollfd p {master, POLLIN, 0};
        const int ready = ::poll(&p, 1, stuckMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool ZshSession::waitForPrompt()
{
    return readUntil(++prompts);
}

bool ZshSession::type(const std::string& keys)
{
    return send(keys + "\r") && waitForPrompt();
}

bool ZshSession::send(const std::string& keys)
{
    // A long line fills the terminal's input queue, and the shell's echo of it fills the output queue:
    // keep reading the echo while writing, or both sides would wait for each other.
    std::size_t done = 0;
    char buffer[4096];
    while (done < keys.size()) {
        pollfd p {master, POLLIN | POLLOUT, 0};
        const int ready = ::poll(&p, 1, stuckMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        if (p.revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                output.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                return false;
        }
        if (p.revents & POLLOUT) {
            const ssize_t n
                = ::write(master, keys.data() + done, std::min<std::size_t>(keys.size() - done, 1024));
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
    }
    return true;
}

void ZshSession::hangUp()
{
    // The signal alone, with the terminal kept open: closing it as well races a second hangup against
    // the shell's exit handlers, which is the window's business, not the hook's.
    ::kill(pid, SIGHUP);
    drain();
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

void ZshSession::drain()
{
    char buffer[4096];
    while (true) {
        pollfd p {master, POLLIN, 0};
        if (::poll(&p, 1, stuckMs) <= 0)
            break;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
}

int ZshSession::exit()
{
    const std::string line = "exit\r";
    if (::write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return -1;
    // Drain until the shell hangs up, so that it never blocks on a full terminal.
    drain();
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace ferrovel::test
