#include "platform/QtClock.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace ferrovel {

namespace {

void runOnce(std::function<void()>& fire)
{
    // Take the callback out first: it may start the timer again.
    auto taken = std::move(fire);
    fire = nullptr;
    if (taken)
        taken();
}

// A one-shot timer on CLOCK_BOOTTIME, which goes on counting while the machine is suspended (the
// steady clock QTimer uses stops). Its descriptor is watched by the event loop of the creating thread.
class BootTimer final : public Timer
{
public:
    explicit BootTimer(int fd)
        : fd_(fd)
        , notifier_(fd, QSocketNotifier::Read)
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
            std::uint64_t expirations = 0;
            // Reading clears the descriptor's readiness; a timer cancelled meanwhile reads nothing.
            if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations)
                return;
            // An expiry left over from before a restart is no shot of the new one, which is still armed.
            itimerspec left {};
            if (::timerfd_gettime(fd_, &left) == 0
                && (left.it_value.tv_sec != 0 || left.it_value.tv_nsec != 0))
                return;
            active_ = false;
            runOnce(fire_);
        });
    }

    ~BootTimer() override { ::close(fd_); }

    void start(Ms delayMs, std::function<void()> fire) override
    {
        fire_ = std::move(fire);
        // A zero it_value would disarm the timer, so "now" is one nanosecond from now.
        const Ms delay = std::max<Ms>(0, delayMs);
        itimerspec spec {};
        spec.it_value.tv_sec = static_cast<time_t>(delay / 1000);
        spec.it_value.tv_nsec = static_cast<long>((delay % 1000) * 1'000'000);
        if (delay == 0)
            spec.it_value.tv_nsec = 1;
        active_ = ::timerfd_settime(fd_, 0, &spec, nullptr) == 0;
    }

    void cancel() override
    {
        const itimerspec disarm {};
        ::timerfd_settime(fd_, 0, &disarm, nullptr);
        active_ = false;
        fire_ = nullptr;
    }

    bool isActive() const override { return active_; }

private:
    int fd_;
    QSocketNotifier notifier_;
    bool active_ = false;
    std::function<void()> fire_;
};

// Where the kernel offers no boot-time timer descriptor, a plain QTimer serves.
class SteadyTimer final : public Timer
{
public:
    SteadyTimer()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { runOnce(fire_); });
    }

    void start(Ms delayMs, std::function<void()> fire) override
    {
        fire_ = std::move(fire);
        const Ms clamped = std::clamp<Ms>(delayMs, 0, std::numeric_limits<int>::max());
        timer_.start(std::chrono::milliseconds(clamped));
    }

    void cancel() override
    {
        timer_.stop();
        fire_ = nullptr;
    }

    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

} // namespace

Ms QtClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Ms QtClock::monotonicMs() const
{
    timespec ts {};
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) == 0)
        return static_cast<Ms>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<Timer> QtClock::makeTimer()
{
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd >= 0)
        return std::make_unique<BootTimer>(fd);
    return std::make_unique<SteadyTimer>();
}

} // namespace ferrovel
