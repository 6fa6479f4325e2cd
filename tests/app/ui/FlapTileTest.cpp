/*
 * Pins down the split-flap tile: FlapTile::glyph picks what a flip shows from the Anim and the
 * time alone, and the FlapTileAt fixture builds real tiles on a TileScheduler over a ManualClock,
 * renders them and compares each image with renderFace for candidate characters. The tests cover
 * the first flip after an appear delay, the alphabet shown while flipping, instant changes to
 * other characters, pulses, a second change mid-flip, timer counts while visible or hidden, and a
 * desktop with animations turned off.
 */
#include "tiles/FlapTile.h"

#include "ManualClock.h"
#include "QtPrinters.h"

#include <QProxyStyle>

#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace ferrovel;
using ferrovel::testing::ManualClock;

TEST(FlapTileGlyph, IsChosenFromTheTimeAloneAmongCharactersOfTheTargetsKind)
{
    // Each case pairs a target with the alphabet its flip may show; a dash's alphabet holds only
    // the dash, so its flip shows nothing else.
    struct Case
    {
        const char* to;
        const QStringList& alphabet;
    };
    const QStringList noneButDash {QStringLiteral("-")};
    for (const Case& c :
        {Case {"7", FlapTile::digits()}, Case {"K", FlapTile::letters()}, Case {"-", noneButDash}}) {
        for (std::uint64_t seed :
            {std::uint64_t(1), std::uint64_t(987654321), std::numeric_limits<std::uint64_t>::max()}) {
            // The Anim runs from 1000 to 1400 from "3" to the target, so before 1000 the old
            // character shows and from 1400 on the target does.
            const FlapTile::Anim anim {1000, 1400, QStringLiteral("3"), QString::fromLatin1(c.to), seed};
            EXPECT_EQ(FlapTile::glyph(anim, 999), QStringLiteral("3"));
            EXPECT_EQ(FlapTile::glyph(anim, 1400), QString::fromLatin1(c.to));
            EXPECT_EQ(FlapTile::glyph(anim, 5000), QString::fromLatin1(c.to));
            for (Ms t = 1000; t < 1400; ++t) {
                const QString shown = FlapTile::glyph(anim, t);
                ASSERT_TRUE(c.alphabet.contains(shown)) << c.to << " at " << t << ": " << qPrintable(shown);
                // One character per 50 ms step.
                ASSERT_EQ(shown, FlapTile::glyph(anim, 1000 + (t - 1000) / 50 * 50));
            }
        }
    }
}

// With the maximum seed, t = 0 is step 0 and 2^64 − 1 mod 10 is 5, giving "5"; step 1 wraps to
// 2654435760, index 0; t = 149 is step 2 (149 / 50), 5308871521 gives index 1; for letters 2^64 −
// 1 mod 26 is 15, giving "P".
TEST(FlapTileGlyph, StepArithmeticWrapsInUnsignedSixtyFourBits)
{
    // (2^64 - 1 + step × 2654435761) mod 2^64, then mod the alphabet's length.
    const auto max = std::numeric_limits<std::uint64_t>::max();
    const FlapTile::Anim digit {0, 400, QStringLiteral(" "), QStringLiteral("7"), max};
    const FlapTile::Anim letter {0, 400, QStringLiteral(" "), QStringLiteral("K"), max};
    EXPECT_EQ(FlapTile::glyph(digit, 0), QStringLiteral("5"));
    EXPECT_EQ(FlapTile::glyph(digit, 50), QStringLiteral("0"));
    EXPECT_EQ(FlapTile::glyph(digit, 149), QStringLiteral("1"));
    EXPECT_EQ(FlapTile::glyph(letter, 0), QStringLiteral("P"));
    EXPECT_EQ(FlapTile::glyph(letter, 50), QStringLiteral("C"));
    EXPECT_EQ(FlapTile::glyph(letter, 100), QStringLiteral("F"));
}

class FlapTileAt : public ::testing::Test
{
protected:
    // Replaces any earlier tile, so a test may call it again in a loop; the new tile runs on the
    // fixture's scheduler at medium size.
    FlapTile& make(const QString& character, Ms appearDelayMs = 0)
    {
        tile = std::make_unique<FlapTile>(scheduler);
        tile->setSize(TileSize::medium);
        tile->setCharacter(character);
        tile->setAppearDelayMs(appearDelayMs);
        return *tile;
    }
    // Shows the tile and lets its first flip settle.
    void settle()
    {
        tile->show();
        clock.advance(1000);
    }
    QImage shot() const
    {
        QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // The reference face, converted to shot's format so that QImage equality compares pixels.
    QImage face(const QString& c) const
    {
        return FlapTile::renderFace(c, TileSize::medium, TileStyle::dark())
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    bool showsOneOf(const QStringList& alphabet) const
    {
        const QImage image = shot();
        for (const QString& c : alphabet)
            if (image == face(c))
                return true;
        return false;
    }
    // Every 10 ms from now to just before end, the drawn face is one of the alphabet's.
    void expectOnlyDuringFlip(const QStringList& alphabet, Ms end)
    {
        while (clock.monotonicMs() < end) {
            ASSERT_TRUE(showsOneOf(alphabet)) << "at +" << clock.monotonicMs() - t0;
            clock.advance(10);
        }
    }

    // Members are built in declaration order, so the clock exists before the scheduler that uses
    // it and t0 reads its start; tile is destroyed first, before the scheduler and the clock.
    ManualClock clock;
    TileScheduler scheduler {clock};
    const Ms t0 = clock.monotonicMs();
    std::unique_ptr<FlapTile> tile;
};

TEST_F(FlapTileAt, ShowsBlankUntilItsFirstFlipThenOnlyDigitsThenTheTarget)
{
    make(QStringLiteral("7"), 100);
    // Before show the tile draws a blank; show schedules the flip at t0 + 100, it lasts 400 ms,
    // and the Anim is cleared 50 ms after it ends.
    EXPECT_EQ(shot(), face(QStringLiteral(" ")));
    tile->show();
    ASSERT_TRUE(tile->anim());
    EXPECT_EQ(tile->anim()->start, t0 + 100);
    clock.advance(99);
    EXPECT_EQ(shot(), face(QStringLiteral(" ")));
    clock.advance(1);
    expectOnlyDuringFlip(FlapTile::digits(), t0 + 500);
    EXPECT_EQ(shot(), face(QStringLiteral("7")));
    clock.advance(50);
    EXPECT_FALSE(tile->anim());
    EXPECT_EQ(shot(), face(QStringLiteral("7")));
}

TEST_F(FlapTileAt, ShowsOnlyCapitalsWhileFlippingToALetterEvenFromADigit)
{
    make(QStringLiteral("3"));
    settle();
    const Ms start = clock.monotonicMs();
    tile->setCharacter(QStringLiteral("K"));
    EXPECT_EQ(tile->anim()->from, QStringLiteral("3"));
    expectOnlyDuringFlip(FlapTile::letters(), start + 400);
    EXPECT_EQ(shot(), face(QStringLiteral("K")));
}

TEST_F(FlapTileAt, NonAlphanumericCharactersChangeAtOnceAndStopARunningFlip)
{
    for (const char* c : {" ", ":", "-", "/", "."}) {
        make(QStringLiteral("4"));
        settle();
        // Each pass flips 4 towards 8 and, 120 ms in, sets a non-alphanumeric character, which
        // must end the flip, draw that character and cancel both timers.
        tile->setCharacter(QStringLiteral("8"));
        clock.advance(120);
        ASSERT_TRUE(tile->anim());
        tile->setCharacter(QString::fromLatin1(c));
        EXPECT_FALSE(tile->anim()) << c;
        EXPECT_EQ(shot(), face(QString::fromLatin1(c))) << c;
        // Nothing left to wake up for.
        EXPECT_EQ(clock.pendingTimers(), 0) << c;
    }
}

TEST_F(FlapTileAt, APulseFlipsTheTileInPlace)
{
    make(QStringLiteral("A"));
    settle();
    const std::int64_t before = tile->token();
    // A pulse raises token by one and flips from the current character to itself.
    tile->setPulse(1);
    EXPECT_EQ(tile->token(), before + 1);
    ASSERT_TRUE(tile->anim());
    EXPECT_EQ(tile->anim()->from, QStringLiteral("A"));
    EXPECT_EQ(tile->anim()->to, QStringLiteral("A"));
    expectOnlyDuringFlip(FlapTile::letters(), clock.monotonicMs() + 400);
    EXPECT_EQ(shot(), face(QStringLiteral("A")));
}

TEST_F(FlapTileAt, ASecondChangeMidFlipStartsAFreshFlipThatTheFirstClearDoesNotCut)
{
    make(QStringLiteral("1"));
    settle();
    // The first flip runs from t to t + 400 with its clear at t + 450; the change at t + 100
    // starts a flip ending at t + 500, whose clear at t + 550 is the one that ends it.
    const Ms t = clock.monotonicMs();
    tile->setCharacter(QStringLiteral("2"));
    clock.advance(100);
    tile->setCharacter(QStringLiteral("3"));
    ASSERT_TRUE(tile->anim());
    EXPECT_EQ(tile->anim()->start, t + 100);
    EXPECT_EQ(tile->anim()->end, t + 500);
    EXPECT_EQ(tile->anim()->to, QStringLiteral("3"));
    clock.advance(360); // past the first flip's clear at t + 450
    EXPECT_TRUE(tile->anim());
    EXPECT_TRUE(showsOneOf(FlapTile::digits()));
    clock.advance(90); // t + 550: the second flip's own clear
    EXPECT_FALSE(tile->anim());
    EXPECT_EQ(shot(), face(QStringLiteral("3")));
}

TEST_F(FlapTileAt, RepaintsAtMostThirtyTimesASecondOnlyWhileFlippingAndVisible)
{
    make(QStringLiteral("5"));
    // Without an appear delay the flip starts on show; eight frame wake-ups are stepped one at a
    // time, then 400 ms more passes the end and the clear.
    tile->show();
    // A frame and the clear are pending while the flip runs, frames at least 1/30 s apart.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(clock.pendingTimers(), 2);
        EXPECT_GE(clock.nextDueIn(), FlapTile::minFrameMs);
        clock.advance(clock.nextDueIn());
    }
    clock.advance(400);
    EXPECT_EQ(clock.pendingTimers(), 0) << "a settled tile does not redraw";

    tile->setCharacter(QStringLiteral("6"));
    clock.advance(100);
    // Hiding mid-flip drops the frame timer but keeps the clear; showing again brings the frame
    // timer back and goes on with the same flip, not a new first appearance.
    tile->hide();
    EXPECT_EQ(clock.pendingTimers(), 1) << "only the clear remains while hidden";
    tile->show();
    EXPECT_EQ(clock.pendingTimers(), 2);
    EXPECT_TRUE(tile->appeared());
    EXPECT_EQ(tile->anim()->to, QStringLiteral("6")) << "showing again is not a first showing";
}

namespace {

// The style a desktop set to "no animations" reports.
class StillStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* data) const override
    {
        if (hint == SH_Widget_Animation_Duration)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

TEST_F(FlapTileAt, ChangesAtOnceWhenTheDesktopTurnsAnimationsOff)
{
    // With the still style set before show, neither the appear delay nor a later change starts a
    // flip, and no timer is left pending.
    StillStyle still;
    make(QStringLiteral("7"), 100);
    tile->setStyle(&still);
    tile->show();
    EXPECT_FALSE(tile->anim());
    EXPECT_EQ(shot(), face(QStringLiteral("7")));
    tile->setCharacter(QStringLiteral("K"));
    EXPECT_FALSE(tile->anim());
    EXPECT_EQ(shot(), face(QStringLiteral("K")));
    EXPECT_EQ(clock.pendingTimers(), 0);
    tile.reset(); // before the style it uses
}
