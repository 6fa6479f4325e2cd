#include "core/StillClock.h"
#include "drawing/MenuBarIcon.h"
#include "tiles/FlapTile.h"
#include "tiles/TileScheduler.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
