/*
 * Tests how board rows reach their terminals through TerminalAccess. The first two tests use the
 * access object alone: one checks whether each row can be raised and what text it shows, the other
 * checks how a failed raise is remembered. The fixture tests then put an access on a shown board
 * and record every train id it is asked to raise. SetUp must set the rows, show the board and
 * install the access before settling, and each test reads rows back through the table's row list
 * by train id. Clicks, keys and focus are checked against that record and against each row's
 * cursor, tooltip and focus ring.
 */
#include "BoardFixture.h"
#include "QtPrinters.h"
#include "board/RowList.h"
#include "board/RowView.h"
#include "board/Table.h"
#include "terminal/TerminalAccess.h"
#include "theme/Theme.h"
#include "tiles/LayerBlink.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

// Builds a terminal known only by its process id, with an optional program name that describe()
// puts in parentheses after the label.
TerminalInfo shellAt(std::int64_t pid, std::optional<std::string> program = std::nullopt)
{
    TerminalInfo t;
    t.pid = pid;
    t.program = std::move(program);
    return t;
}

// An on-time row titled from its id, carrying the given terminal or none; a row with none is the
// unraisable case in every test.
BoardRow rowWith(const std::string& id, std::optional<TerminalInfo> term)
{
    BoardRow r = row(id, TrainStatus::onTime, "build " + id);
    r.term = std::move(term);
    return r;
}

} // namespace

TEST(TerminalAccess, SaysWhichRowsCanGoToTheirTerminalAndWhyNot)
{
    // A terminal with a program name but no process or pane, which the cases expect to count as no
    // place to go.
    TerminalInfo programOnly;
    programOnly.program = "xterm";
    TerminalInfo pane;
    pane.pane = "%3";
    struct Case
    {
        const char* what;
        // When set, this reason is given for every row and overrides any terminal the row has, as
        // the desktop case shows.
        std::optional<std::string> unavailable;
        std::optional<TerminalInfo> term;
        bool raisable;
        std::string text;
    };
    const std::string noPlace = TerminalAccess::noTerminal;
    // In the hostile case, dropping ESC and the newline leaves "ab<b>" plus 80 x, 85 characters;
    // the expected text keeps the first 39, adds an ellipsis and leaves the markup as written.
    const Case cases[] = {
        {"a shell", std::nullopt, shellAt(42), true, "Go to terminal"},
        {"a named terminal", std::nullopt, shellAt(42, "WezTerm"), true, "Go to terminal (WezTerm)"},
        {"a tmux pane", std::nullopt, pane, true, "Go to terminal"},
        {"no term", std::nullopt, std::nullopt, false, noPlace},
        {"a program name is no place", std::nullopt, programOnly, false, noPlace},
        {"a desktop that cannot raise windows", "No way here.", shellAt(42), false, "No way here."},
        // The name comes from the environment: control characters go and a long one is cut.
        {"a hostile name", std::nullopt, shellAt(42, "a\x1b\nb<b>" + std::string(80, 'x')), true,
            "Go to terminal (ab<b>" + std::string(34, 'x') + "\u2026)"},
    };
    // Each case builds its own access and counter, so a note remembered in one case cannot carry
    // into the next.
    for (const Case& c : cases) {
        int calls = 0;
        TerminalAccess access(c.unavailable, [&](const BoardRow&) {
            ++calls;
            return RaiseOutcome::done();
        });
        const BoardRow r = rowWith("t", c.term);
        EXPECT_EQ(access.note(r).raisable, c.raisable) << c.what;
        EXPECT_EQ(access.describe(r), QString::fromStdString(c.text)) << c.what;
        // raise() is called even for unraisable rows, to show it refuses them without calling the
        // callback.
        const RaiseOutcome outcome = access.raise(r);
        EXPECT_EQ(outcome.raised, c.raisable) << c.what;
        EXPECT_EQ(calls, c.raisable ? 1 : 0) << c.what << ": refused without asking the desktop";
    }
}

TEST(TerminalAccess, RemembersAFailureUntilTheTrainNamesAnotherTerminalOrGetsThere)
{
    // The callback returns whatever next holds when it runs, so the test can switch outcomes
    // between raises.
    RaiseOutcome next = RaiseOutcome::failed("Its terminal has closed.");
    int changes = 0;
    TerminalAccess access(std::nullopt, [&](const BoardRow&) { return next; });
    // Counts notesChanged, which should fire only when a row's note actually changes.
    QObject::connect(&access, &TerminalAccess::notesChanged, [&] { ++changes; });

    BoardRow r = rowWith("t", shellAt(42));
    EXPECT_FALSE(access.raise(r).raised);
    EXPECT_EQ(access.note(r), (TerminalAccess::Note {false, "Its terminal has closed."}));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(access.raise(r).raised) << "a click on it still tries again";
    EXPECT_EQ(changes, 1) << "the same failure changes no note";

    next = RaiseOutcome::done();
    EXPECT_TRUE(access.raise(r).raised);
    EXPECT_TRUE(access.note(r).raisable) << "a success clears it";
    EXPECT_EQ(changes, 2);

    // An empty reason still leaves a note, because the access uses notRaised in its place.
    next = RaiseOutcome::failed("");
    access.raise(r);
    EXPECT_EQ(access.note(r).why, TerminalAccess::notRaised) << "a failure always says something";
    // The failure belongs to the terminal it failed on, so pid 43 counts as a new terminal and the
    // note no longer applies.
    r.term = shellAt(43);
    EXPECT_TRUE(access.note(r).raisable) << "started again in another terminal";

    // Back on pid 42 the old failure would match again; keepOnly with an empty set drops the notes
    // of every train not named in it.
    r.term = shellAt(42);
    access.keepOnly({});
    EXPECT_TRUE(access.note(r).raisable) << "a train gone from the board is forgotten";
}

// A board whose rows go to a recorded stand-in for the desktop.
class TerminalClickTest : public BoardTest
{
protected:
    // The access is installed only after the board is shown, and settle() runs before any test
    // touches the rows.
    void SetUp() override
    {
        ui.setRows(
            {rowWith("a", shellAt(101, "xterm")), rowWith("b", std::nullopt), rowWith("c", shellAt(103))});
        shown();
        board->setTerminalAccess(&access);
        settle();
    }
    // Dereferences the lookup without a check, so the id must be on the board.
    RowView& view(const std::string& id) { return *board->table()->rows()->view(id); }

    // The outcome the recording callback returns; a test sets it to a failure before a click.
    RaiseOutcome next = RaiseOutcome::done();
    // Ids of the rows the callback was asked to raise, in call order.
    std::vector<std::string> raised;
    // Declared after next and raised, because members are built in declaration order and the
    // lambda uses both.
    TerminalAccess access {std::nullopt, [this](const BoardRow& r) {
                               raised.push_back(r.id);
                               return next;
                           }};
};

TEST_F(TerminalClickTest, AClickOnARowGoesToItsTerminalAndARowWithoutOneDoesNothingAndSaysWhy)
{
    // A left click in the middle of row a raises its terminal.
    QTest::mouseClick(&view("a"), Qt::LeftButton, {}, view("a").rect().center());
    // A click on a tile inside the row counts as a click on the row.
    QTest::mouseClick(view("c").blink(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(raised, (std::vector<std::string> {"a", "c"}));

    // Row b has no terminal and a right click is not the main button, so neither reaches the
    // callback.
    QTest::mouseClick(&view("b"), Qt::LeftButton, {}, view("b").rect().center());
    QTest::mouseClick(&view("a"), Qt::RightButton, {}, view("a").rect().center());
    EXPECT_EQ(raised.size(), 2u) << "no term, or not the main button";

    // The cursor follows isRaisable: a pointing hand only on rows that can be raised.
    EXPECT_TRUE(view("a").isRaisable());
    EXPECT_EQ(view("a").cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(view("a").terminalNote(), QStringLiteral("Go to terminal (xterm)"));
    EXPECT_FALSE(view("b").isRaisable());
    EXPECT_EQ(view("b").cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(view("b").terminalNote(), QString::fromUtf8(TerminalAccess::noTerminal));
    EXPECT_TRUE(view("b").toolTip().contains(QString::fromUtf8(TerminalAccess::noTerminal)));

    // A failed attempt puts its reason in the tooltip and the pointing hand away.
    next = RaiseOutcome::failed("Its terminal has closed.");
    // The callback still runs, and c then shows the returned reason in place of its terminal
    // label.
    QTest::mouseClick(&view("c"), Qt::LeftButton, {}, view("c").rect().center());
    EXPECT_FALSE(view("c").isRaisable());
    EXPECT_EQ(view("c").cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(view("c").toolTip().contains(QStringLiteral("Its terminal has closed.")));
    EXPECT_EQ(view("c").accessibleDescription(), QStringLiteral("Its terminal has closed."));

    // The train starts again in another terminal: the board follows the model. A name that looks like
    // markup is shown as written.
    ui.setRows(
        {rowWith("a", shellAt(101, "<b>x</b>")), rowWith("b", std::nullopt), rowWith("c", shellAt(203))});
    // pid 203 differs from the 103 that failed, so the remembered failure no longer applies to c.
    EXPECT_TRUE(view("c").isRaisable());
    // The tooltip is read as HTML; getting back the literal markup as plain text shows the name
    // was escaped.
    QTextDocument shown;
    shown.setHtml(view("a").toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Go to terminal (<b>x</b>)"));
}

TEST_F(TerminalClickTest, TabAndTheArrowsWalkTheRowsInBoardOrderAndEnterOrSpaceGoes)
{
    // Focus and key events need an active window, so the test waits for it first.
    board->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(board.get()));
    // The newest row is made last but shown first: Tab still walks the board from the top.
    ui.setRows({rowWith("d", shellAt(104)), rowWith("a", shellAt(101, "xterm")), rowWith("b", std::nullopt),
        rowWith("c", shellAt(103))});
    settle();
    // Tab from d, the top row, must land on a, the next row down.
    view("d").setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(view("a").hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(view("b").hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(view("c").hasFocus()) << "the arrows stop at the last row";
    // Return on c raises c, Up moves to b, Space on b does nothing, Up moves to a and Enter raises
    // a, which leaves c then a.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(raised, (std::vector<std::string> {"c", "a"})) << "b has no term";

    // A click leaves no focus ring behind.
    QTest::mouseClick(&view("d"), Qt::LeftButton, {}, view("d").rect().center());
    EXPECT_FALSE(view("d").hasFocus());
}

TEST_F(TerminalClickTest, TheFocusedRowIsRingedAndScrolledIntoView)
{
    // Twenty rows, so reaching the last one with the arrow keys has to scroll the view.
    std::vector<BoardRow> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(rowWith("r" + std::to_string(i), shellAt(100 + i)));
    ui.setRows(many);
    settle();
    board->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(board.get()));
    QScrollArea* area = board->table()->scrollArea();
    view("r0").setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 19; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(view("r19").hasFocus());
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    // Moves r19's rectangle from content into viewport coordinates by subtracting the scroll
    // offset; the whole row must fit inside.
    const QRect shown = view("r19").geometry().translated(0, -area->verticalScrollBar()->value());
    EXPECT_TRUE(area->viewport()->rect().contains(shown));

    const QImage focused = view("r19").grab().toImage();
    view("r0").setFocus(Qt::TabFocusReason);
    const QImage unfocused = view("r19").grab().toImage();
    // A point on the row's top edge, scaled by the device pixel ratio because the grabbed image is
    // in physical pixels.
    const QPoint edge(view("r19").width() / 2, 1);
    EXPECT_EQ(focused.pixelColor(edge * focused.devicePixelRatio()).rgb(), Theme::emberHi().rgb());
    EXPECT_NE(unfocused.pixelColor(edge * unfocused.devicePixelRatio()).rgb(), Theme::emberHi().rgb());
}

TEST_F(TerminalClickTest, WithoutAccessOrOnADesktopThatCannotRaiseNothingHappens)
{
    // With no access at all, a click raises nothing and the row gets neither a hand cursor nor a
    // tooltip.
    board->setTerminalAccess(nullptr);
    QTest::mouseClick(&view("a"), Qt::LeftButton, {}, view("a").rect().center());
    EXPECT_TRUE(raised.empty());
    EXPECT_FALSE(view("a").isRaisable());
    EXPECT_TRUE(view("a").toolTip().isEmpty());

    // An access whose desktop cannot raise windows: every row, with or without a terminal, gets
    // this reason.
    TerminalAccess none(
        "This desktop does not let Ferrovel bring a terminal to the front.", [this](const BoardRow& r) {
            raised.push_back(r.id);
            return RaiseOutcome::done();
        });
    board->setTerminalAccess(&none);
    QTest::mouseClick(&view("a"), Qt::LeftButton, {}, view("a").rect().center());
    EXPECT_TRUE(raised.empty());
    for (const char* id : {"a", "b", "c"}) {
        EXPECT_FALSE(view(id).isRaisable()) << id;
        EXPECT_TRUE(view(id).toolTip().contains(QStringLiteral("This desktop does not let"))) << id;
    }
    // Cleared before the local access goes away, so the board keeps no pointer to it.
    board->setTerminalAccess(nullptr);
}
