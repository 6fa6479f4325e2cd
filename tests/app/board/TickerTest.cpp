/*
 * Tests the ticker strip. First come the static functions that turn a UI model into the ticker
 * line and the voice state. Then, with the board shown, the strip switches between its static line
 * and the scrolling marquee as the model changes. The marquee tests drive the manual clock to
 * check its speed, that the same text keeps its scroll start and layout, that a new text restarts
 * it and that hiding stops it. Another test looks at the cached two-copy picture it paints from,
 * and a style without animations must keep it still.
 */
#include "BoardFixture.h"
#include "QtPrinters.h"
#include "board/LedText.h"
#include "board/Marquee.h"
#include "board/ReplayButton.h"
#include "board/TickerStrip.h"
#include "board/VoiceIndicator.h"
#include "theme/Theme.h"

#include <QAccessible>
#include <QTest>

#include <cmath>

using namespace ferrovel;
using namespace ferrovel::testing;

TEST(TickerText, IsTheLastCallsTimeAndWordsWithItsSilence)
{
    UIModel ui;
    // An empty model has no call, so there is no ticker text.
    EXPECT_FALSE(TickerStrip::tickerText(ui).has_value());
    ui.setLastTime("14:05");
    EXPECT_FALSE(TickerStrip::tickerText(ui).has_value()) << "a time without words is no call";
    ui.setLastParts({{"abc", false}, {"def", true}});
    // The parts are upper-cased and joined without spaces, and a middle dot separates them from
    // the time.
    EXPECT_EQ(TickerStrip::tickerText(ui), QStringLiteral("14:05 \u00B7 ABCDEF"));
    ui.setLastSilence("QUIET HOURS");
    // A silence reason is added after another dot, behind "SILENT:".
    EXPECT_EQ(TickerStrip::tickerText(ui), QStringLiteral("14:05 \u00B7 ABCDEF \u00B7 SILENT: QUIET HOURS"));
}

TEST(TickerText, VoiceStateLetsMuteWinOverTheMicrophone)
{
    UIModel ui;
    // With no flags set, the voice is on with a green dot.
    EXPECT_EQ(TickerStrip::voiceState(ui),
        (TickerStrip::VoiceState {QStringLiteral("VOICE ON \u00B7 MIC FREE"), Theme::greenFg()}));
    ui.setMicBusy(true);
    EXPECT_EQ(TickerStrip::voiceState(ui),
        (TickerStrip::VoiceState {QStringLiteral("VOICE PAUSED \u00B7 MIC IN USE"), Theme::amber()}));
    // No sound server says so before the microphone does; the user's mute still wins.
    ui.setSoundMissing(true);
    EXPECT_EQ(TickerStrip::voiceState(ui),
        (TickerStrip::VoiceState {QStringLiteral("VOICE SILENT \u00B7 NO SOUND"), Theme::redFg()}));
    // Any mute-until value outranks both the missing sound server and the busy microphone.
    ui.setMutedUntil(1.7e9);
    EXPECT_EQ(TickerStrip::voiceState(ui),
        (TickerStrip::VoiceState {QStringLiteral("VOICE MUTED"), Theme::muted()}));
}

TEST_F(BoardTest, TheStripShowsNoAnnouncementsStillWithReplayDisabledUntilACallComes)
{
    shown();
    TickerStrip* ticker = board->ticker();
    // Before any call the strip shows the static line and hides the marquee.
    EXPECT_TRUE(ticker->staticLine()->isVisible());
    EXPECT_EQ(ticker->staticLine()->text(), QStringLiteral("NO ANNOUNCEMENTS"));
    EXPECT_FALSE(ticker->marquee()->isVisible());
    EXPECT_FALSE(ticker->replay()->isEnabled());
    // A disabled replay button is drawn at 40 percent opacity.
    EXPECT_EQ(ticker->replay()->drawnOpacity(), 0.4);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(ticker->replay())->text(QAccessible::Name),
        QStringLiteral("Replay last announcement"));
    EXPECT_EQ(ticker->voice()->text(), QStringLiteral("VOICE ON \u00B7 MIC FREE"));

    // Changing the model updates the strip directly, with no step in between.
    ui.setLastTime("14:05");
    ui.setLastParts({{"Platform 3, claude needs you.", false}});
    ui.setLastSilence("MIC IN USE");
    ui.setMicBusy(true);
    const QString text
        = QStringLiteral("14:05 \u00B7 PLATFORM 3, CLAUDE NEEDS YOU. \u00B7 SILENT: MIC IN USE");
    EXPECT_FALSE(ticker->staticLine()->isVisible());
    EXPECT_TRUE(ticker->marquee()->isVisible());
    EXPECT_EQ(ticker->marquee()->text(), text);
    // The marquee's accessible name is the full call text.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(ticker->marquee())->text(QAccessible::Name), text);
    EXPECT_EQ(ticker->voice()->text(), QStringLiteral("VOICE PAUSED \u00B7 MIC IN USE"));
    EXPECT_EQ(ticker->voice()->dot(), Theme::amber());
    EXPECT_TRUE(ticker->replay()->isEnabled());
    EXPECT_EQ(ticker->replay()->drawnOpacity(), 1.0);
    QTest::mouseClick(ticker->replay(), Qt::LeftButton);
    // The fixture counts replay requests; one click gives one replay.
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(unmutes, 0) << "the strip offers no unmute";

    // Clearing the parts brings back the static line and disables replay again.
    ui.setLastParts({});
    EXPECT_TRUE(ticker->staticLine()->isVisible());
    EXPECT_FALSE(ticker->replay()->isEnabled());
}

TEST_F(BoardTest, TheMarqueeMovesSixtyPointsASecondAndTheSameTextNeverRestartsIt)
{
    // Offset is 60 points per second, wrapped at the unit: 2500 ms gives 150, and 6000 ms gives
    // 360 minus 300, which is 60.
    EXPECT_DOUBLE_EQ(Marquee::offsetAt(0, 300), 0);
    EXPECT_DOUBLE_EQ(Marquee::offsetAt(2500, 300), 150);
    EXPECT_DOUBLE_EQ(Marquee::offsetAt(5000, 300), 0) << "a 300-point unit cycles in 5 s";
    EXPECT_DOUBLE_EQ(Marquee::offsetAt(6000, 300), 60);

    ui.setLastTime("14:05");
    ui.setLastParts({{"abc", false}});
    shown();
    Marquee* marquee = board->ticker()->marquee();
    const int unit = marquee->unitWidth();
    const QFontMetricsF metrics(Marquee::font());
    // The unit is the text plus six spaces of gap, rounded up to whole points.
    EXPECT_EQ(unit, int(std::ceil(metrics.horizontalAdvance(marquee->text() + QStringLiteral("      ")))));
    const auto started = marquee->scrollStart();
    ASSERT_TRUE(started.has_value());
    EXPECT_TRUE(marquee->isScrolling());
    // Its steps fall on every second frame of the shared grid, with those of the tiles and the blink.
    const Ms now = clock.monotonicMs();
    EXPECT_EQ(now + clock.nextDueIn(), FrameGrid::after(now, Marquee::framesPerStep));

    // One second at 60 points per second gives an offset of 60.
    clock.advance(1000);
    EXPECT_NEAR(marquee->offset(), 60, 1e-9);
    // Grabbing forces a paint, so the layout count is read after the first layout.
    marquee->grab();
    const int layouts = marquee->layouts();
    // These setters repeat values the strip already shows, so the marquee text stays the same.
    ui.setLastSilence(std::nullopt); // no change of any field the ticker shows
    ui.setLastTime("14:05");
    marquee->setText(marquee->text());
    EXPECT_EQ(marquee->scrollStart(), started) << "the same text keeps scrolling where it is";
    EXPECT_NEAR(marquee->offset(), 60, 1e-9);
    marquee->grab();
    EXPECT_EQ(marquee->layouts(), layouts) << "and is not laid out again";

    // New parts restart the scroll from the current time at offset zero.
    ui.setLastParts({{"something else", false}});
    EXPECT_EQ(marquee->scrollStart(), clock.monotonicMs()) << "a new text starts from its beginning";
    EXPECT_EQ(marquee->offset(), 0);

    // A hidden board stops the marquee's scrolling, and showing it again resumes it.
    board->hide();
    EXPECT_FALSE(marquee->isScrolling());
    board->show();
    EXPECT_TRUE(marquee->isScrolling());
}

TEST_F(BoardTest, TheMarqueePictureHoldsTwoCopiesAtThePixelRatioAndRepaintsOnlyItself)
{
    ui.setLastTime("14:05");
    ui.setLastParts({{"abc", false}});
    shown();
    Marquee* marquee = board->ticker()->marquee();
    marquee->grab();
    const QPixmap& picture = marquee->picture();
    // Two unit copies at the pixel ratio; for example, a 300-point unit at ratio 2 gives a picture
    // 1200 pixels wide.
    EXPECT_EQ(picture.width(), qCeil(2 * marquee->unitWidth() * marquee->devicePixelRatioF()));
    EXPECT_EQ(picture.height(), qCeil(Marquee::viewHeight * marquee->devicePixelRatioF()));
    EXPECT_TRUE(marquee->testAttribute(Qt::WA_OpaquePaintEvent))
        << "nothing behind it is repainted per frame";
    // The text is orange where the glyphs are, and the glow lights the gap around them.
    const QImage image = picture.toImage();
    // The scan stops at the first pixel that falls within the orange thresholds.
    bool orange = false;
    for (int x = 0; x < image.width() && !orange; ++x) {
        for (int y = 0; y < image.height() && !orange; ++y) {
            const QColor c = image.pixelColor(x, y);
            orange = c.red() > 230 && c.green() > 140 && c.green() < 190 && c.blue() < 110;
        }
    }
    EXPECT_TRUE(orange);
    // The last column's top pixel lies in the gap past the glow, so it has the strip's fill
    // colour.
    EXPECT_EQ(image.pixelColor(image.width() - 1, 0), TickerStrip::fill())
        << "the gap's far end is the strip";
}

TEST_F(BoardTest, WithoutAnimationsTheMarqueeStandsStill)
{
    // make() builds the board without showing it, so the style is set before the marquee first
    // runs.
    StillStyle style;
    make();
    ui.setLastTime("14:05");
    ui.setLastParts({{"abc", false}});
    board->ticker()->marquee()->setStyle(&style);
    board->show();
    Marquee* marquee = board->ticker()->marquee();
    EXPECT_FALSE(marquee->isScrolling());
    clock.advance(1000);
    EXPECT_EQ(marquee->offset(), 0);
    // Reset before the local style goes away, so the marquee keeps no pointer to it.
    marquee->setStyle(nullptr);
}
