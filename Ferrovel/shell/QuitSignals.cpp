#include "shell/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ferrovel {

namespace {

// The handler may do almost nothing: it writes the signal's number into a pipe the event loop watches.
int pipeEnds[2] = {-1, -1};

void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    for (const int number : handled) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);
}

QuitSignals::~QuitSignals()
{
    // Back to the default action: a signal after the event loop ended still ends the process.
    for (const int number : handled)
        ::signal(number, SIG_DFL);
}

void QuitSignals::drain()
{
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) {
        switch (byte) {
        case SIGTERM:
            emit received(QStringLiteral("SIGTERM"));
            break;
        case SIGINT:
            emit received(QStringLiteral("SIGINT"));
            break;
        case SIGHUP:
            emit received(QStringLiteral("SIGHUP"));
            break;
        default:
            break;
        }
    }
}

} // namespace ferrovel
