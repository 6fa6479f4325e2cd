#include "platform/QtClock.h"

#include <QTimer>

#include <chrono>

namespace ferrovel {

namespace {

class QtTimer final : public Timer
{
public:
    QtTimer()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Take the callback out first: it may start this timer again.
            auto fire = std::move(fire_);
            fire_ = nullptr;
            if (fire)
                fire();
        });
    }

    void start(Ms delayMs, std::function<void()> fire) override
    {
        fire_ = std::move(fire);
        // QTimer takes an int of milliseconds; a day is far beyond any delay we arm.
        const Ms clamped = std::clamp<Ms>(delayMs, 0, 24LL * 3600 * 1000);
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
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<Timer> QtClock::makeTimer()
{
    return std::make_unique<QtTimer>();
}

} // namespace ferrovel
