#include "core/FrameClock.h"
#include "core/StillClock.h"
#include "drawing/MenuBarIcon.h"
#include "tiles/FlapTile.h"
#include "tiles/TileRow.h"
#include "tiles/TileScheduler.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <functional>

using namespace ferrovel;

namespace {

// The character a flipping tile shows: the whole per-frame cost of choosing it.
void glyphDuringFlip(benchmark::State& state)
{
    const FlapTile::Anim anim {0, 400, QStringLiteral(" "), QStringLiteral("K"), 0x9e3779b97f4a7c15ULL};
    Ms t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FlapTile::glyph(anim, t));
        t = (t + 7) % 400;
    }
}
BENCHMARK(glyphDuringFlip);

// Drawing one tile face from scratch, as on a pixmap-cache miss.
void faceUncached(benchmark::State& state)
{
    const auto size = static_cast<TileSize>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        const QString c = FlapTile::letters().at(i++ % 26);
        benchmark::DoNotOptimize(FlapTile::renderFace(c, size, TileStyle::dark()));
    }
}
BENCHMARK(faceUncached)->Arg(int(TileSize::small))->Arg(int(TileSize::clock))->Unit(benchmark::kMicrosecond);

// A board of tiles appearing at once: reservations per second with the 48-flip cap in force.
void reserveBurst(benchmark::State& state)
{
    const auto burst = state.range(0);
    for (auto _ : state) {
        StillClock clock;
        TileScheduler scheduler(clock);
        for (std::int64_t i = 0; i < burst; ++i)
            benchmark::DoNotOptimize(scheduler.reserve(9 * (i % 20)));
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(reserveBurst)->Arg(48)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A clock whose one timer the benchmark fires by hand: the base of the shared frame source, so a frame
// is exactly what the frame source does when it wakes, without the wait for the next one.
class HandClock final : public Clock
{
public:
    Ms nowMs() const override { return now; }
    Ms monotonicMs() const override { return now; }
    std::unique_ptr<Timer> makeTimer() override { return std::make_unique<HandTimer>(*this); }

    // Moves to the armed instant and fires; false when nothing is armed.
    bool wake()
    {
        if (!armed)
            return false;
        armed = false;
        now = std::max(now, due);
        auto call = std::move(fire);
        fire = nullptr;
        call();
        return true;
    }

    Ms now = 1'000'000;
    bool armed = false;
    Ms due = 0;
    std::function<void()> fire;

private:
    class HandTimer final : public Timer
    {
    public:
        explicit HandTimer(HandClock& clock)
            : clock_(clock)
        {
        }
        void start(Ms delayMs, std::function<void()> fire) override
        {
            clock_.armed = true;
            clock_.due = clock_.now + std::max<Ms>(0, delayMs);
            clock_.fire = std::move(fire);
        }
        void cancel() override
        {
            clock_.armed = false;
            clock_.fire = nullptr;
        }
        bool isActive() const override { return clock_.armed; }

    private:
        HandClock& clock_;
    };
};

// One frame of a full board: 180 tiles in rows of 30, all flipping, on the shared frame source. Each
// iteration is one wake-up of the frame source (the tiles' due timers fire and ask for repaints) and the
// repaint of the window that follows. Flips are started again whenever they have all ended.
void flippingBoardFrame(benchmark::State& state)
{
    HandClock base;
    FrameClock frames(base);
    TileScheduler scheduler(frames);
    QWidget board;
    auto* layout = new QVBoxLayout(&board);
    std::vector<TileRow*> rows;
    for (int r = 0; r < 6; ++r) {
        auto* row = new TileRow(scheduler);
        row->setCount(30);
        row->setSize(TileSize::small);
        layout->addWidget(row);
        rows.push_back(row);
    }
    std::int64_t pulse = 0;
    const auto flipAll = [&] {
        ++pulse;
        for (TileRow* row : rows) {
            row->setText(QStringLiteral("DEPARTURES PLATFORM 9 ON TIME 0%1").arg(pulse % 10));
            row->setPulse(pulse);
        }
    };
    flipAll();
    board.show();
    QCoreApplication::processEvents();

    std::int64_t frameCount = 0;
    for (auto _ : state) {
        if (!base.wake()) {
            flipAll();
            base.wake();
        }
        QCoreApplication::processEvents();
        ++frameCount;
    }
    state.counters["wakeUps"] = static_cast<double>(frames.wakeUps());
    state.SetItemsProcessed(frameCount);
}
BENCHMARK(flippingBoardFrame)->Unit(benchmark::kMicrosecond);

void drawIcon(benchmark::State& state)
{
    const MenuIconState states[] = {MenuIconState::idle(), MenuIconState::running(3),
        MenuIconState::needsYou(2), MenuIconState::cancelled(4)};
    const MenuIconState& s = states[state.range(0)];
    QImage image(44, 32, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.scale(2, 2);
        MenuBarIcon::draw(&p, s, Qt::black);
    }
}
BENCHMARK(drawIcon)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void writeSheet(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("sheet.png"));
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuBarIcon::writeSheet(file));
}
BENCHMARK(writeSheet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
