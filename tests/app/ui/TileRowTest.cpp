/*
 * Tests TileRow, which turns a text into one flap tile per character and drives the tiles through
 * a TileScheduler on a ManualClock. The static cells() upper-cases the text, splits it into
 * characters so that a combining accent stays with its letter, and cuts or pads the result to
 * exactly count cells. The row widget then staggers the first flips by position, shows blanks and
 * colons without animation, flips only the tiles whose character changed, and keeps its tiles out
 * of the accessibility tree.
 */
#include "tiles/TileRow.h"

#include "ManualClock.h"
#include "QtPrinters.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace ferrovel;
using ferrovel::testing::ManualClock;

TEST(TileRowCells, UpperCasesCutsAndPadsToExactlyCountCharacters)
{
    struct Case
    {
        QString text;
        int count;
        QStringList cells;
    };
    const QString blank = QStringLiteral(" ");
    const Case cases[] = {
        {QStringLiteral("ab"), 4, {QStringLiteral("A"), QStringLiteral("B"), blank, blank}},
        {QStringLiteral("departures"), 4,
            {QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("P"), QStringLiteral("A")}},
        {QStringLiteral("ab"), 0, {}},
        {QStringLiteral("ab"), -3, {}},
        {QString(), 2, {blank, blank}},
        // Upper-casing lengthens the text: ß becomes SS, and the cut comes after.
        {QStringLiteral("straße"), 6,
            {QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("R"), QStringLiteral("A"),
                QStringLiteral("S"), QStringLiteral("S")}},
        {QStringLiteral("ß"), 3, {QStringLiteral("S"), QStringLiteral("S"), blank}},
        // A letter with a combining accent is one tile.
        {QStringLiteral("e\u0301x"), 2, {QStringLiteral("E\u0301"), QStringLiteral("X")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileRow::cells(c.text, c.count), c.cells) << qPrintable(c.text) << " in " << c.count;
}

class TileRowOn : public ::testing::Test
{
protected:
    // Members are built in declaration order: the scheduler needs the clock, t0 is read before the
    // row exists, and the row needs the scheduler, so reordering them breaks construction.
    ManualClock clock;
    TileScheduler scheduler {clock};
    const Ms t0 = clock.monotonicMs();
    TileRow row {scheduler};
};

TEST_F(TileRowOn, StaggersTheFirstFlipsNineMillisecondsPerTile)
{
    row.setCount(4);
    row.setText(QStringLiteral("ab"));
    // With no extra delay the first tile starts at t0 and each later one 9 ms after the one
    // before.
    row.setAppearDelayMs(0);
    row.show();
    ASSERT_EQ(row.count(), 4);
    EXPECT_EQ(row.tile(0)->anim()->start, t0);
    EXPECT_EQ(row.tile(1)->anim()->start, t0 + 9);
    EXPECT_FALSE(row.tile(2)->anim()) << "blanks appear at once";
    // Tile 2 gets no animation, but it still carries its staggered delay of 2 × 9 = 18 ms.
    EXPECT_EQ(row.tile(2)->appearDelayMs(), 18);
    // Four 22-wide tiles with three 2-pixel gaps: 88 + 6 = 94 wide, 32 high.
    EXPECT_EQ(row.sizeHint(), QSize(4 * 22 + 3 * 2, 32));
}

TEST_F(TileRowOn, ClockTextShowsTheColonAtOnceWhileTheDigitsFlipIn)
{
    row.setSize(TileSize::clock);
    row.setCount(5);
    row.setText(QStringLiteral("09:41"));
    row.show();
    // The colon in the middle of a clock text is shown at once, with no animation.
    EXPECT_FALSE(row.tile(2)->anim());
    EXPECT_EQ(row.tile(2)->shownCharacter(), QStringLiteral(":"));
    for (int i : {0, 1, 3, 4}) {
        ASSERT_TRUE(row.tile(i)->anim()) << i;
        EXPECT_EQ(row.tile(i)->anim()->start, t0 + 9 * i);
        EXPECT_EQ(row.tile(i)->shownCharacter(),
            i == 0 ? QString() + row.tile(0)->shownCharacter() : QStringLiteral(" "));
    }
    // One second is past every staggered flip, so each tile shows its final character.
    clock.advance(1000);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(row.tile(i)->shownCharacter(), QStringLiteral("09:41").mid(i, 1));
}

TEST_F(TileRowOn, ATextChangeFlipsOnlyTheTilesWhoseCharacterChanged)
{
    row.setCount(4);
    row.setText(QStringLiteral("ab"));
    row.show();
    clock.advance(1000);
    std::vector<std::int64_t> tokens;
    for (int i = 0; i < 4; ++i)
        tokens.push_back(row.tile(i)->token());
    FlapTile* first = row.tile(0);
    row.setText(QStringLiteral("abc"));
    EXPECT_EQ(row.tile(0), first) << "tiles keep their place";
    EXPECT_EQ(row.tile(0)->token(), tokens[0]);
    EXPECT_EQ(row.tile(1)->token(), tokens[1]);
    // Only tile 2 went from blank to C, so only its token grew, by one.
    EXPECT_EQ(row.tile(2)->token(), tokens[2] + 1);
    EXPECT_EQ(row.tile(3)->token(), tokens[3]);
    // Upper-casing that grows the text still fills exactly count tiles.
    row.setText(QStringLiteral("ßßß"));
    EXPECT_EQ(row.count(), 4);
    clock.advance(1000);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row.tile(i)->shownCharacter(), QStringLiteral("S"));
}

TEST_F(TileRowOn, TilesAddedToARowOnScreenAppearAndTheRowHidesThemFromAccessibility)
{
    row.setCount(2);
    row.setText(QStringLiteral("xy"));
    row.show();
    row.setCount(3);
    row.setText(QStringLiteral("xyz"));
    // A tile added while the row is on screen is shown and marked appeared at once, without a
    // later show call.
    EXPECT_TRUE(row.tile(2)->isVisible());
    EXPECT_TRUE(row.tile(2)->appeared());
    row.setCount(0);
    EXPECT_EQ(row.count(), 0);

    row.setCount(3);
    QAccessibleInterface* rowInterface = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(rowInterface, nullptr);
    // The row reports no accessible children, and each tile is flagged invisible.
    EXPECT_EQ(rowInterface->childCount(), 0);
    QAccessibleInterface* tileInterface = QAccessible::queryAccessibleInterface(row.tile(0));
    ASSERT_NE(tileInterface, nullptr);
    EXPECT_TRUE(tileInterface->state().invisible);
}
