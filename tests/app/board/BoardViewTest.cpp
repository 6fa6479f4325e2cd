/*
 * Tests the board's whole view through the fixture: rows, clock, date, day counts and call parts
 * are pushed in through `ui`, and the test clock is advanced to run the board's timers. The tests
 * then read widget visibility, text, geometry and accessible names. They cover the quiet state and
 * its day cards, the header, and the folder banner, both on its own and driven by a `SetupModel`.
 * They also cover timers that stop while the board is hidden, markers that count rows scrolled out
 * of sight, and a board taken off the model that catches up when it goes live again.
 */
#include "BoardFixture.h"
#include "QtPrinters.h"
#include "TempDir.h"
#include "board/EmptyState.h"
#include "board/FolderBanner.h"
#include "board/Header.h"
#include "board/RowList.h"
#include "board/RowView.h"
#include "board/Stat.h"
#include "board/Table.h"
#include "board/TickerStrip.h"
#include "core/MemoryPreferences.h"
#include "platform/StationLog.h"
#include "setup/SetupModel.h"
#include "theme/Theme.h"
#include "tiles/TileRow.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace ferrovel;
using namespace ferrovel::testing;

// With no rows the quiet state replaces the table, and its four cards appear only once the day has
// any count above zero.
TEST_F(BoardTest, TheQuietStateShowsTheDaysCardsOnlyOnceTheDayHasActivity)
{
    shown();
    EmptyState* empty = board->emptyState();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(board->table()->isVisible());
    EXPECT_EQ(empty->title()->text(), QStringLiteral("ALL QUIET"));
    // The title is shown in capitals but read by assistive tools in sentence case.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(empty->title())->text(QAccessible::Name),
        QStringLiteral("All quiet"));
    EXPECT_TRUE(empty->sentence()->isVisible());
    EXPECT_FALSE(empty->stats()->isVisible()) << "an empty day shows no cards";

    // One day's counts together with the TODAY value, its unit and the accessible name the card
    // group should then carry.
    struct Case
    {
        std::int64_t departed, cancelled, stopped, calls;
        const char* today;
        const char* unit;
        const char* label;
    };
    // TODAY adds departed, cancelled and stopped but never calls: 1+0+0 gives "1" with the
    // singular unit, 0+0+0 gives "0 runs" though two calls were made, and 3+1+2 gives 6. The
    // accessible label always says "runs", even for one.
    for (const Case& c : {Case {1, 0, 0, 0, "1", "run", "Today: 1 runs, 1 departed, 0 cancelled, 0 calls"},
             Case {0, 0, 0, 2, "0", "runs", "Today: 0 runs, 0 departed, 0 cancelled, 2 calls"},
             // Stopped runs count into TODAY only.
             Case {3, 1, 2, 4, "6", "runs", "Today: 6 runs, 3 departed, 1 cancelled, 4 calls"}}) {
        DayStats today("2026-12-17");
        today.departed = c.departed;
        today.cancelled = c.cancelled;
        today.stopped = c.stopped;
        today.calls = c.calls;
        ui.setToday(today);
        ASSERT_TRUE(empty->stats()->isVisible()) << c.label;
        EXPECT_EQ(empty->stat(0)->title(), QStringLiteral("TODAY"));
        EXPECT_EQ(empty->stat(0)->value(), QString::fromLatin1(c.today));
        EXPECT_EQ(empty->stat(0)->unit(), QString::fromLatin1(c.unit));
        EXPECT_EQ(empty->stat(1)->value(), QString::number(c.departed));
        EXPECT_EQ(empty->stat(1)->tint(), Theme::greenFg());
        EXPECT_EQ(empty->stat(2)->value(), QString::number(c.cancelled));
        EXPECT_EQ(empty->stat(3)->value(), QString::number(c.calls));
        // Only the TODAY card carries a unit; the departed card has none.
        EXPECT_FALSE(empty->stat(1)->unit().has_value());
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(empty->stats());
        EXPECT_EQ(group->text(QAccessible::Name), QString::fromLatin1(c.label));
        // The group is read as one element, so its cards expose no accessible children.
        EXPECT_EQ(group->childCount(), 0);
    }

    // One row is enough to swap the quiet state for the table, and an empty list brings the quiet
    // state back.
    ui.setRows({row("a", TrainStatus::onTime)});
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(board->table()->isVisible());
    ui.setRows({});
    EXPECT_TRUE(empty->isVisible());
}

TEST_F(BoardTest, TheHeaderShowsTheClockDateAndCounts)
{
    shown();
    Header* header = board->header();
    // Before any clock text is set, the clock shows the placeholder.
    EXPECT_EQ(header->clock()->text(), QStringLiteral("--:--"));
    ui.setClock("09:41");
    ui.setDateText("Thursday 17 December");
    ui.setRows({row("a", TrainStatus::ferrovel), row("b", TrainStatus::boarding),
        row("c", TrainStatus::departed), row("d", TrainStatus::onTime)});
    EXPECT_EQ(header->clock()->text(), QStringLiteral("09:41"));
    // The clock holds five, as many as the characters of 09:41.
    EXPECT_EQ(header->clock()->count(), 5);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(header->clock())->text(QAccessible::Name),
        QStringLiteral("Time 09:41"));
    // The date is shown in capitals.
    EXPECT_EQ(header->date()->text(), QStringLiteral("THURSDAY 17 DECEMBER"));
    // Of the four rows all but the departed one count as running (3), and only the ferrovel row
    // counts as needing you (1).
    EXPECT_EQ(header->runningNumber()->text(), QStringLiteral("3"));
    EXPECT_EQ(header->needsYouNumber()->text(), QStringLiteral("1"));
}

TEST_F(BoardTest, TheFolderBannerShowsWhileDisconnectedAndTheBoardClosesUpWithoutIt)
{
    shown();
    ui.setRows({row("a", TrainStatus::onTime)});
    // The board built by `shown()` has no setup model, so the banner stays hidden.
    EXPECT_FALSE(board->banner()->isVisible()) << "without a setup model the folder counts as connected";
    const int tableTop = board->table()->y();

    board->setFolderConnected(false);
    // Posted events are delivered and the layout is activated so the banner's visibility and the
    // table's new position are applied before they are read.
    QCoreApplication::sendPostedEvents();
    board->layout()->activate();
    EXPECT_TRUE(board->banner()->isVisible());
    EXPECT_EQ(board->banner()->message()->text(),
        QStringLiteral("Ferrovel cannot read its events. Connect the folder."));
    // The banner takes room above the table and pushes it down.
    EXPECT_GT(board->table()->y(), tableTop);
    // Clicking the banner's button calls the board's connect callback once.
    QTest::mouseClick(board->banner()->connectButton(), Qt::LeftButton);
    EXPECT_EQ(connects, 1);

    board->setFolderConnected(true);
    board->layout()->activate();
    EXPECT_FALSE(board->banner()->isVisible());
    // Once the banner hides, the table returns exactly to its first position, with no gap left
    // behind.
    EXPECT_EQ(board->table()->y(), tableTop);
}

// The timers are checked through the test clock's pending count, so any flip, blink or ticker
// timer still armed after hiding fails the test.
TEST_F(BoardTest, EveryTimerStopsWhileTheBoardIsHidden)
{
    ui.setRows({row("a", TrainStatus::ferrovel), row("b", TrainStatus::onTime)});
    ui.setLastTime("14:05");
    ui.setLastParts({{"Platform 3, your agent needs you.", false}});
    shown();
    clock.advance(200);
    EXPECT_GT(clock.pendingTimers(), 0) << "flips, the blink and the ticker run while shown";
    // Reordering the rows just before hiding also starts row motion, which must stop with the
    // rest.
    ui.setRows({row("b", TrainStatus::onTime), row("a", TrainStatus::ferrovel)});

    board->hide();
    clock.advance(1000);
    EXPECT_EQ(clock.pendingTimers(), 0) << "nothing runs while the board is hidden";
    // New rows, a new call and a pulse while hidden must not arm any timer.
    ui.setRows(
        {row("a", TrainStatus::ferrovel), row("b", TrainStatus::onTime), row("c", TrainStatus::boarding)});
    ui.setLastParts({{"Another call.", false}});
    ui.addPulse("a");
    clock.advance(1000);
    EXPECT_EQ(clock.pendingTimers(), 0) << "changes while hidden start nothing";

    board->show();
    EXPECT_GT(clock.pendingTimers(), 0);
}

namespace {

// A login item that reports itself disabled and whose `set` returns no message.
class NoLoginItem final : public LoginItem
{
public:
    bool isEnabled() const override { return false; }
    std::optional<std::string> set(bool) override { return std::nullopt; }
};

// A folder chooser that never calls its callback, so no folder is ever chosen.
class NoChooser final : public FolderChooser
{
public:
    void choose(const std::filesystem::path&, std::function<void(std::filesystem::path)>) override { }
};

} // namespace

TEST_F(BoardTest, TheBannerFollowsTheSetupModelsConnectedFlag)
{
    TempDir home;
    std::filesystem::create_directories(home / ".ferrovel");
    MemoryPreferences preferences;
    StationLog log(home / "ferrovel.log");
    NoLoginItem login;
    NoChooser chooser;
    // The model gets a temporary home with an empty `.ferrovel` directory, in-memory preferences
    // and a log file in that home.
    SetupModel setup(SetupModel::Collaborators {clock, preferences, log, login, chooser, {}, {}, {}, {},
        false, {QStringLiteral("--no-login-item")}, home.path()});
    // This board replaces the fixture's, is handed the setup model, and counts connect requests in
    // `connects`.
    board = std::make_unique<BoardView>(
        BoardView::Timing {clock, scheduler}, ui, VoiceControls {}, &setup, [this] { ++connects; });
    board->resize(1180, 780);
    board->show();
    // Before `start()` the model does not report itself connected, so the banner shows.
    EXPECT_TRUE(board->banner()->isVisible()) << "not connected until the model has started";

    // After `start()` the model reports connected, and the banner hides with no call to
    // `setFolderConnected`.
    setup.start();
    ASSERT_TRUE(setup.connected());
    EXPECT_FALSE(board->banner()->isVisible());
}

// Twelve rows do not fit the default or the smallest board: the rows out of sight are counted at the foot
// of the list, and an agent that starts to wait below the fold is scrolled into view.
TEST_F(BoardTest, RowsOutOfSightAreCountedAndANewWaitingRowIsBroughtIntoView)
{
    // Both the default and the smallest size are tried, and the height is traced in failures.
    for (const QSize size : {QSize(1180, 780), QSize(1000, 560)}) {
        SCOPED_TRACE(size.height());
        BoardView& board = shown();
        board.resize(size);
        std::vector<BoardRow> rows;
        for (int i = 0; i < 12; ++i)
            rows.push_back(row("r" + std::to_string(i), TrainStatus::departed, "job " + std::to_string(i)));
        ui.setRows(rows);
        settle();
        Table& table = *board.table();
        const QScrollArea& scroll = *table.scrollArea();
        // Counts rows whose resting slot ends at or above the viewport's bottom edge; a row cut
        // off partway does not count.
        int whole = 0; // rows wholly in view
        while (RowList::restingY(whole) + RowView::rowHeight() <= scroll.viewport()->height())
            ++whole;
        ASSERT_LT(whole, 12);
        // Every row not wholly in view counts as below, for example 12 rows with 9 whole ones
        // gives 3.
        EXPECT_EQ(table.rowsBelow(), 12 - whole);
        ASSERT_TRUE(table.moreBelowMarker()->isVisible());
        EXPECT_EQ(
            table.moreBelowMarker()->text(), QStringLiteral("\u25BC %1 MORE BELOW").arg(table.rowsBelow()));
        EXPECT_FALSE(table.moreAboveMarker()->isVisible());
        // The marker has a strip of its own under the list, inside the table.
        EXPECT_TRUE(table.rect().contains(table.moreBelowMarker()->geometry()));
        // The marker lies below the scroll area rather than over its last row.
        EXPECT_GE(table.moreBelowMarker()->geometry().top(), scroll.geometry().bottom());

        // The last row's agent begins to wait: it is scrolled into full view, and the marker now counts
        // what lies above.
        rows.back().status = TrainStatus::ferrovel;
        ui.setRows(rows);
        settle();
        const RowView* waiting = table.rows()->view("r11");
        ASSERT_NE(waiting, nullptr);
        // The row's rectangle is mapped into viewport coordinates so it can be checked against the
        // visible area.
        const QRect inViewport(waiting->mapTo(scroll.viewport(), QPoint(0, 0)), waiting->size());
        EXPECT_TRUE(scroll.viewport()->rect().contains(inViewport)) << inViewport.y();
        EXPECT_EQ(table.rowsBelow(), 0);
        EXPECT_TRUE(table.moreAboveMarker()->isVisible());
        EXPECT_FALSE(table.moreBelowMarker()->isVisible());
        // Clearing the rows and hiding the board leaves the next size's pass to start from an
        // empty board.
        ui.setRows({});
        board.hide();
    }
}

// Its window takes the board off the model while hidden: a flood then costs no row work, and the board is
// current, without motion, before it shows again.
TEST_F(BoardTest, ABoardThatIsNotLiveFollowsNothingAndCatchesUpAtOnce)
{
    shown();
    ui.setRows({row("a", TrainStatus::onTime)});
    settle();
    // Lists each row view as its id and the status tiles' pulse count, so both membership and
    // pulses can be compared.
    const auto ids = [this] {
        std::vector<std::string> out;
        for (RowView* view : board->table()->rows()->views())
            out.push_back(view->row().id + ":" + std::to_string(view->statusTiles()->pulse()));
        return out;
    };

    board->hide();
    board->setLive(false);
    ui.setRows({row("b", TrainStatus::departed), row("c", TrainStatus::onTime)});
    ui.addPulse("b");
    ui.setClock("10:16");
    // Off the model, rows, pulses and clock changes leave the board exactly as it was.
    EXPECT_EQ(ids(), std::vector<std::string> {"a:0"});
    EXPECT_EQ(board->header()->clock()->text(), QStringLiteral("--:--"));

    board->setLive(true);
    // Going live applies the latest rows at once, including b's pulse, with no row motion left
    // running.
    EXPECT_EQ(ids(), (std::vector<std::string> {"b:1", "c:0"}));
    EXPECT_EQ(board->header()->clock()->text(), QStringLiteral("10:16"));
    EXPECT_FALSE(board->table()->rows()->isMoving());
    // Only c counts as running, because b has departed.
    EXPECT_EQ(board->header()->runningNumber()->text(), QStringLiteral("1"));
}
