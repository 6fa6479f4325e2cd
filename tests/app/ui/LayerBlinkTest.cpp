/*
 * Tests LayerBlink's opacity curve and how it schedules frames, driven by a ManualClock so time
 * moves only when the test advances it. The pure curve is checked through the static opacityAt,
 * while the widget test watches the clock's pending timers to see when frames are requested.
 * Across activation, repeated activation, hiding, showing and switching off, the blink keeps at
 * most one timer and never restarts a running cycle.
 */
#include "tiles/LayerBlink.h"

#include "ManualClock.h"
#include "QtPrinters.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace ferrovel;
using ferrovel::testing::ManualClock;

TEST(LayerBlink, OpacityEasesFromOneToFourTenthsAndBackEverySixteenHundredMilliseconds)
{
    struct Case
    {
        Ms elapsed;
        qreal opacity;
    };
    // One cycle is 1600 ms with the trough at 800, so 2400 lands on a trough and 16000, ten whole
    // cycles, back at full opacity.
    for (const Case& c : {Case {0, 1.0}, Case {400, 0.7}, Case {800, 0.4}, Case {1200, 0.7}, Case {1600, 1.0},
             Case {2400, 0.4}, Case {16000, 1.0}})
        EXPECT_NEAR(LayerBlink::opacityAt(c.elapsed), c.opacity, 1e-3) << c.elapsed;
    // Eased: slow at the ends, so a tenth of the way in it has moved much less than a tenth of the way.
    EXPECT_GT(LayerBlink::opacityAt(80), 1.0 - 0.06 * 0.5);
}

TEST(LayerBlink, KeepsOneRunningBlinkAndShowsTheContentOpaqueWhenSwitchedOff)
{
    ManualClock clock;
    LayerBlink blink(clock);
    blink.setContent(new QLabel(QStringLiteral("CANCELLED")));
    blink.show();
    EXPECT_EQ(blink.opacity(), 1.0);
    EXPECT_EQ(clock.pendingTimers(), 0) << "no frames while inactive";

    blink.setActive(true);
    const auto began = blink.blinkStart();
    clock.advance(300);
    blink.setActive(true);
    EXPECT_EQ(blink.blinkStart(), began) << "an update does not restart the blink";
    // 300 + 500 = 800 ms after the first activation hits the 0.4 trough only because the second
    // setActive kept the original start.
    clock.advance(500);
    EXPECT_NEAR(blink.opacity(), 0.4, 0.01);
    // Running the pending frame lands the clock on a tick that the frame grid leaves unchanged.
    clock.advance(clock.nextDueIn());
    EXPECT_EQ(clock.monotonicMs(), FrameGrid::atOrAfter(clock.monotonicMs(), LayerBlink::framesPerStep))
        << "on the shared frame grid";
    EXPECT_GE(clock.nextDueIn(), LayerBlink::frameMs) << "at most 30 frames a second";

    // Hiding cancels the pending frame and showing schedules exactly one again.
    blink.hide();
    EXPECT_EQ(clock.pendingTimers(), 0) << "no frames while hidden";
    blink.show();
    EXPECT_EQ(clock.pendingTimers(), 1);

    blink.setActive(false);
    EXPECT_EQ(blink.opacity(), 1.0);
    EXPECT_EQ(clock.pendingTimers(), 0);
}
