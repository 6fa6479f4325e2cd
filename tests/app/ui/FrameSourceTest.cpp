// Animated widgets share one frame source: a board's worth of flipping tiles holds a fixed handful of
// descriptors, and once they settle nothing is left to wake the process.

#include "ManualClock.h"
#include "QtEventLoop.h"
#include "core/FrameClock.h"
#include "platform/QtClock.h"
#include "tiles/TileRow.h"
#include "widgets/FrameGrid.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace ferrovel;
using ferrovel::testing::ManualClock;

namespace {

int openDescriptors()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

QString letters(int count, char first)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'A' + (first - 'A' + i) % 26);
    return text;
}

bool anyFlipping(const TileRow& row)
{
    for (int i = 0; i < row.count(); ++i) {
        if (row.tile(i)->anim())
            return true;
    }
    return false;
}

} // namespace

TEST(FrameSource, AHundredFlippingTilesHoldAConstantHandfulOfDescriptorsAndSettleToNoTimer)
{
    // The application's frame source: one frame clock on the real clock, and the flips' slots on it.
    QtClock base;
    FrameClock frames(base);
    TileScheduler scheduler(frames);
    const int before = openDescriptors();
    const auto wakeUpsBefore = frames.wakeUps();

    TileRow row(scheduler);
    row.setCount(100);
    row.setText(letters(100, 'A'));
    row.show();
    ASSERT_TRUE(anyFlipping(row));
    EXPECT_TRUE(frames.isArmed());
    EXPECT_EQ(openDescriptors(), before) << "the tiles' timers add no descriptor";
    row.setText(letters(100, 'N'));
    EXPECT_EQ(openDescriptors(), before);

    ASSERT_TRUE(ferrovel::testing::runUntil([&] { return !frames.isArmed(); }));
    EXPECT_FALSE(anyFlipping(row));
    EXPECT_EQ(frames.pendingShots(), 0) << "nothing animates, so nothing is left to wake the process";
    EXPECT_EQ(openDescriptors(), before);
    // For the record (see the XML output): how often two hundred flips woke the process.
    ::testing::Test::RecordProperty("frameWakeUps", static_cast<int>(frames.wakeUps() - wakeUpsBefore));
    ::testing::Test::RecordProperty("descriptors", before);
}

TEST(FrameSource, TilesOnOneFrameClockWakeItAtMostOnceAFrame)
{
    ManualClock base(0, 0);
    FrameClock frames(base);
    TileScheduler scheduler(frames);
    TileRow row(scheduler);
    row.setCount(100);
    row.setText(letters(100, 'A'));
    row.show();
    ASSERT_TRUE(anyFlipping(row));
    EXPECT_EQ(base.pendingTimers(), 1) << "two hundred tile timers on one base timer";

    // 100 tiles 9 ms apart, at most 48 at once: the last ends within two seconds.
    base.advance(2000);
    EXPECT_FALSE(anyFlipping(row));
    EXPECT_EQ(base.pendingTimers(), 0);
    EXPECT_LE(frames.wakeUps(), 2000u / static_cast<std::uint64_t>(frames.frameMs()) + 1);
    const auto settled = frames.wakeUps();
    base.advance(60'000);
    EXPECT_EQ(frames.wakeUps(), settled) << "a still board never wakes";
}

TEST(FrameSource, TheSharedGridHasSixtyFramesASecondAndEverySecondOneMakesThirty)
{
    struct Case
    {
        Ms t;
        int every;
        Ms atOrAfter;
    };
    for (const Case& c :
        {Case {0, 1, 0}, Case {1, 1, 17}, Case {17, 1, 17}, Case {18, 1, 34}, Case {1, 2, 34},
            Case {34, 2, 34}, Case {35, 2, 67}, Case {-5, 1, 0}, Case {-17, 1, -16}, Case {1000, 2, 1000}})
        EXPECT_EQ(FrameGrid::atOrAfter(c.t, c.every), c.atOrAfter) << c.t << " every " << c.every;

    for (const int every : {1, 2}) {
        int frames = 0;
        Ms shortest = 1000;
        for (Ms t = 1'000'000; t < 1'001'000; ++frames) {
            const Ms next = FrameGrid::after(t, every);
            shortest = std::min(shortest, next - t);
            t = next;
        }
        EXPECT_EQ(frames, 60 / every) << "frames in a second, every " << every;
        EXPECT_GE(shortest, 1000 / 60 * every) << "evenly spaced";
    }
}
