// Measures what the board costs on a real display (run it under scripts/with-desktop):
//   1. frame times while a full board of 12 rows flips in for the first time (at most 48 tiles at once);
//   2. CPU of the process over N seconds with the board shown, its rows settled and the ticker scrolling,
//      with the paint events each widget class received per second (what a frame repaints);
//   3. CPU over N seconds with the board hidden, and how often any of its timers fired meanwhile.
// Usage: ferrovel-board-probe [--seconds N] [--no-blink] [--no-ticker] [--qtimer]   (default 30 s)
#include "board/BoardView.h"
#include "core/FrameClock.h"
#include "model/UIModel.h"
#include "platform/QtClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace ferrovel;

namespace {

// Times the processing of every update request of one window: painting and flushing one frame.
class ProbeApp final : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[receiver->metaObject()->className()];
        if (event->type() != QEvent::UpdateRequest || receiver != window)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool done = QApplication::notify(receiver, event);
        frames.push_back({clock.nsecsElapsed() / 1e6, t.nsecsElapsed() / 1e6});
        return done;
    }

    struct Frame
    {
        double atMs;
        double paintMs;
    };
    QObject* window = nullptr;
    QElapsedTimer clock;
    std::vector<Frame> frames;
    // Paint events by the receiver's class: which widgets a frame repaints.
    std::map<std::string, int> paints;
};

// "Class n/s, …" for the paint events counted over the given seconds, most painted first.
std::string paintRates(const std::map<std::string, int>& paints, int seconds)
{
    std::vector<std::pair<int, std::string>> byCount;
    for (const auto& [name, count] : paints)
        byCount.emplace_back(count, name);
    std::sort(byCount.rbegin(), byCount.rend());
    std::string out;
    for (const auto& [count, name] : byCount) {
        char rate[32];
        std::snprintf(rate, sizeof rate, " %.1f/s", count / double(seconds));
        out += (out.empty() ? "" : ", ") + name.substr(name.rfind(':') + 1) + rate;
    }
    return out.empty() ? std::string("none") : out;
}

// The real clock, counting every timer shot and the shortest delay any timer was armed with.
class CountingClock final : public Clock
{
public:
    explicit CountingClock(Clock& real)
        : real_(real)
    {
    }
    Ms nowMs() const override { return real_.nowMs(); }
    Ms monotonicMs() const override { return real_.monotonicMs(); }
    std::unique_ptr<Timer> makeTimer() override
    {
        return std::make_unique<CountingTimer>(*this, real_.makeTimer());
    }

    void reset()
    {
        shots = 0;
        shortestMs = -1;
    }
    int shots = 0;
    Ms shortestMs = -1;

private:
    class CountingTimer final : public Timer
    {
    public:
        CountingTimer(CountingClock& owner, std::unique_ptr<Timer> real)
            : owner_(owner)
            , real_(std::move(real))
        {
        }
        void start(Ms delayMs, std::function<void()> fire) override
        {
            real_->start(delayMs, [this, delayMs, fire = std::move(fire)] {
                ++owner_.shots;
                if (owner_.shortestMs < 0 || delayMs < owner_.shortestMs)
                    owner_.shortestMs = delayMs;
                fire();
            });
        }
        void cancel() override { real_->cancel(); }
        bool isActive() const override { return real_->isActive(); }

    private:
        CountingClock& owner_;
        std::unique_ptr<Timer> real_;
    };

    Clock& real_;
};

// Plain QTimers on the monotonic clock, with no file descriptor per timer: what the board costs when its
// many timers (two per tile) do not each add a descriptor to every poll of the event loop.
class QTimerClock final : public Clock
{
public:
    explicit QTimerClock(Clock& real)
        : real_(real)
    {
    }
    Ms nowMs() const override { return real_.nowMs(); }
    Ms monotonicMs() const override { return real_.monotonicMs(); }
    std::unique_ptr<Timer> makeTimer() override { return std::make_unique<OneShot>(); }

private:
    class OneShot final : public Timer
    {
    public:
        OneShot()
        {
            timer_.setSingleShot(true);
            timer_.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer_, &QTimer::timeout, [this] {
                auto fire = std::move(fire_);
                fire_ = nullptr;
                if (fire)
                    fire();
            });
        }
        void start(Ms delayMs, std::function<void()> fire) override
        {
            fire_ = std::move(fire);
            timer_.start(static_cast<int>(std::clamp<Ms>(delayMs, 0, 1 << 30)));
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

    Clock& real_;
};

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
        + usage.ru_stime.tv_usec / 1e6;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// CPU over the next ms milliseconds, as a percentage of one core.
double cpuPercentOver(int ms)
{
    QElapsedTimer wall;
    const double before = cpuSeconds();
    wall.start();
    runFor(ms);
    return 100.0 * (cpuSeconds() - before) / (wall.nsecsElapsed() / 1e9);
}

BoardRow row(int i, TrainStatus status)
{
    BoardRow r;
    r.id = std::to_string(i);
    r.time = "09:" + std::to_string(10 + i);
    r.destination = "npm run build --workspace " + std::to_string(i);
    r.sub = "running 2m · ~/src/app";
    r.platform = std::to_string(1 + i % 9);
    r.status = status;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    ProbeApp app(argc, argv);
    int seconds = 30;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--seconds"));
    if (at >= 0 && at + 1 < args.size())
        seconds = std::max(1, args.at(at + 1).toInt());

    // --qtimer runs the board on plain QTimers instead of the application's boot-time timers.
    QtClock base;
    FrameClock frames(base);
    QTimerClock qtimers(frames);
    CountingClock clock(args.contains(QStringLiteral("--qtimer")) ? static_cast<Clock&>(qtimers) : frames);
    TileScheduler scheduler(clock);
    UIModel ui;
    ui.setClock("09:41");
    ui.setDateText("Thursday 17 December");
    // --no-blink and --no-ticker leave out the FERROVEL rows or the ticker text, to tell their costs apart.
    const bool blink = !args.contains(QStringLiteral("--no-blink"));
    const bool ticker = !args.contains(QStringLiteral("--no-ticker"));
    const TrainStatus statuses[] = {blink ? TrainStatus::ferrovel : TrainStatus::onTime, TrainStatus::onTime,
        TrainStatus::boarding, TrainStatus::cancelled, TrainStatus::departed, TrainStatus::stopped};
    std::vector<BoardRow> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back(row(i, statuses[i % 6]));
    ui.setRows(rows);
    if (ticker) {
        ui.setLastTime("09:41");
        ui.setLastParts({{"Platform 1, claude needs you.", false}});
    }

    BoardView board(BoardView::Timing {clock, scheduler}, ui, VoiceControls {}, nullptr, [] {});
    board.resize(1180, 780);
    // Widgets paint a top-level window in one pass when it receives its update request.
    app.window = &board;
    app.clock.start();
    board.show();

    // 1. The first flip: 12 rows of 15 tiles and the clock, staggered, at most 48 flipping at once.
    runFor(2000);
    std::vector<double> paint;
    std::vector<double> gaps;
    for (std::size_t i = 0; i < app.frames.size(); ++i) {
        paint.push_back(app.frames[i].paintMs);
        if (i > 0)
            gaps.push_back(app.frames[i].atMs - app.frames[i - 1].atMs);
    }
    std::printf("first flip (2 s): %zu frames; paint+flush p50 %.2f ms, p95 %.2f ms, max %.2f ms; "
                "frame interval p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
        app.frames.size(), percentile(paint, 0.5), percentile(paint, 0.95), percentile(paint, 1.0),
        percentile(gaps, 0.5), percentile(gaps, 0.95), percentile(gaps, 1.0));

    // 2. Shown, settled, with the blink and the ticker running.
    runFor(1000);
    app.frames.clear();
    app.paints.clear();
    clock.reset();
    const double shown = cpuPercentOver(seconds * 1000);
    std::vector<double> shownPaint;
    for (const auto& f : app.frames)
        shownPaint.push_back(f.paintMs);
    std::printf(
        "shown %d s: CPU %.2f %% of one core; %zu frames (%.1f/s), paint+flush p50 %.2f ms, p95 %.2f ms; "
        "%d timer shots, shortest %lld ms\n",
        seconds, shown, app.frames.size(), app.frames.size() / double(seconds), percentile(shownPaint, 0.5),
        percentile(shownPaint, 0.95), clock.shots, static_cast<long long>(clock.shortestMs));
    std::printf("shown paints: %s\n", paintRates(app.paints, seconds).c_str());

    // 3. Hidden.
    board.hide();
    runFor(500);
    app.frames.clear();
    clock.reset();
    const double hidden = cpuPercentOver(seconds * 1000);
    std::printf(
        "hidden %d s: CPU %.3f %% of one core; %zu frames; %d timer shots (%.2f/s), shortest %lld ms\n",
        seconds, hidden, app.frames.size(), clock.shots, clock.shots / double(seconds),
        static_cast<long long>(clock.shortestMs));
    return 0;
}
