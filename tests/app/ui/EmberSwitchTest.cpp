/*
 * Drives Spring and the EmberSwitch built on it with a ManualClock, so each animation step lands
 * on a millisecond the test picks. The spring tests check overshoot, settling and that a retarget
 * keeps position and speed; the switch tests check mouse, keyboard and accessibility, the pixels
 * of both states, and that animation runs only while shown and leaves no timer behind.
 */
#include "theme/EmberSwitch.h"

#include "ManualClock.h"
#include "QtPrinters.h"
#include "theme/EmberSwitchStyle.h"
#include "theme/Spring.h"
#include "theme/Theme.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace ferrovel;
using ferrovel::testing::ManualClock;

namespace {

// Renders the widget and its children onto a transparent premultiplied image, so single pixels can
// be compared with theme colours.
QImage shot(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(Spring, SettlesOnItsTargetWithASmallOvershootAndRetargetsSmoothly)
{
    Spring spring(250, 0.8);
    spring.retarget(1.0, 0);
    // Sampling every millisecond for one second finds the peak; the 0.6 in the overshoot formula
    // is sqrt(1 − 0.8²).
    double peak = 0;
    for (Ms t = 0; t <= 1000; ++t)
        peak = std::max(peak, spring.value(t));
    // A damping fraction of 0.8 overshoots by exp(-pi × 0.8 / 0.6), about 1.5 %.
    EXPECT_NEAR(peak, 1.015, 0.003);
    EXPECT_TRUE(spring.settled(1000));
    EXPECT_NEAR(spring.value(1000), 1.0, 1e-3);

    // A retarget at 60 ms, mid-motion, must not jump: value and velocity at that instant match
    // before and after it.
    spring.retarget(1.0, 0);
    const double before = spring.value(60);
    const double speed = spring.velocityPerMs(60);
    spring.retarget(0.0, 60);
    EXPECT_DOUBLE_EQ(spring.value(60), before);
    EXPECT_DOUBLE_EQ(spring.velocityPerMs(60), speed);
}

TEST(EmberSwitch, AClickFlipsItAndAssistiveTechnologySeesACheckableButton)
{
    ManualClock clock;
    EmberSwitch toggle(QStringLiteral("Float on top"), clock);
    toggle.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Float on top"));
    EXPECT_TRUE(a->state().checkable);
    EXPECT_FALSE(a->state().checked);

    // A click near the left edge and then one near the right edge each flip the state, so a click
    // toggles wherever it lands.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(5, toggle.height() / 2));
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(a->state().checked);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 5, toggle.height() / 2));
    EXPECT_FALSE(toggle.isChecked());
    toggle.setFocus();
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle.isChecked());
}

TEST(EmberSwitch, TheKnobSpringsToTheTrailingEndAndTheTrackTakesTheEmberColour)
{
    ManualClock clock;
    EmberSwitch toggle(QString(), clock);
    toggle.resize(toggle.sizeHint());
    toggle.show();
    // The track sits inside a 2-pixel margin kept for the focus ring.
    const auto track = [](const QImage& image, int x, int y) { return image.pixelColor(x + 2, y + 2); };
    // A 2-pixel margin on each side leaves a 30 by 18 track inside the 34 by 22 widget; the sample
    // points are in track coordinates.
    EXPECT_EQ(toggle.size(), QSize(34, 22));
    const QImage off = shot(toggle);
    EXPECT_EQ(track(off, 26, 9), Theme::chip()) << "track, clear of the knob";
    EXPECT_EQ(track(off, 9, 9), QColor(Qt::white)) << "knob at the leading end";
    EXPECT_EQ(track(off, 15, 0), Theme::lineHi()) << "border";
    EXPECT_EQ(off.pixelColor(1, 1).alpha(), 0) << "no focus ring without focus";

    toggle.setChecked(true);
    // Right after setChecked the knob is still at 0; 48 ms later it lies strictly between the
    // ends, and 1000 ms after that it is exactly 1 with no timer pending.
    EXPECT_EQ(toggle.knobPosition(), 0.0);
    clock.advance(48);
    EXPECT_GT(toggle.knobPosition(), 0.05);
    EXPECT_LT(toggle.knobPosition(), 0.95);
    EXPECT_TRUE(toggle.isAnimating());
    clock.advance(1000);
    EXPECT_EQ(toggle.knobPosition(), 1.0);
    EXPECT_FALSE(toggle.isAnimating());
    EXPECT_EQ(clock.pendingTimers(), 0);

    const QImage on = shot(toggle);
    EXPECT_EQ(track(on, 4, 9), Theme::ember()) << "track";
    EXPECT_EQ(track(on, 21, 9), QColor(Qt::white)) << "knob at the trailing end";
    EXPECT_EQ(track(on, 15, 0), Theme::ember()) << "border";
}

TEST(EmberSwitch, StopsAnimatingWhenHidden)
{
    ManualClock clock;
    EmberSwitch toggle(QString(), clock);
    toggle.show();
    toggle.setChecked(true);
    clock.advance(32);
    // Hiding mid-flight stops the animation and puts the knob at its target; a change while hidden
    // moves the knob straight there.
    toggle.hide();
    EXPECT_FALSE(toggle.isAnimating());
    EXPECT_EQ(toggle.knobPosition(), 1.0);
    toggle.setChecked(false);
    EXPECT_EQ(toggle.knobPosition(), 0.0) << "a hidden switch jumps";
}
