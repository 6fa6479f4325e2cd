// A click on a board row, on the virtual desktop: real xterm windows under a window manager that follows
// EWMH, the board's rows wired to the raiser the running desktop gets, and the active window read back
// from the root window.

#include "DesktopGuard.h"
#include "ManualClock.h"
#include "QtEventLoop.h"
#include "TempDir.h"
#include "Xterm.h"
#include "board/BoardView.h"
#include "board/RowList.h"
#include "board/RowView.h"
#include "board/Table.h"
#include "model/UIModel.h"
#include "terminal/TerminalAccess.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

BoardRow rowAt(const std::string& id, const TerminalInfo& term)
{
    BoardRow r;
    r.id = id;
    r.time = "09:41";
    r.destination = "build " + id;
    r.sub = "make · ~/src/" + id;
    r.platform = "1";
    r.status = TrainStatus::onTime;
    r.term = term;
    return r;
}

} // namespace

TEST(BoardOnTheDesktop, AClickOrEnterOnARowMakesItsXtermActiveAndAClosedOneSaysSo)
{
    REQUIRE_DESKTOP_PART(QGuiApplication::platformName() == QStringLiteral("xcb") && haveWindowManager(),
        "an X display with a window manager");
    TempDir dir;
    auto a = std::make_unique<Xterm>(dir.path().string(), "ferrovel-row-a");
    Xterm b(dir.path().string(), "ferrovel-row-b");
    ASSERT_GT(a->shellPid, 0);
    ASSERT_GT(b.windowId, 0);

    ManualClock clock;
    TileScheduler scheduler(clock);
    UIModel ui;
    ui.setRows({rowAt("a",
                    TerminalInfo {.pid = a->shellPid,
                        .window = {},
                        .tmux = {},
                        .pane = {},
                        .program = "xterm",
                        .pidStartedAt = {}}),
        rowAt("b",
            TerminalInfo {.pid = b.shellPid,
                .window = b.windowId,
                .tmux = {},
                .pane = {},
                .program = {},
                .pidStartedAt = {}})});
    BoardView board(BoardView::Timing {clock, scheduler}, ui, VoiceControls {}, nullptr, {});
    // The desktop's own raiser, wired as the application wires it.
    const std::unique_ptr<TerminalRaiser> raiser = TerminalRaiser::forDesktop();
    TerminalAccess access(
        raiser->unavailable(), [&raiser](const BoardRow& row) { return raiser->raise(row.term); });
    board.setTerminalAccess(&access);
    board.resize(1180, 780);
    board.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
    clock.advance(3000);
    RowView& rowA = *board.table()->rows()->view("a");
    RowView& rowB = *board.table()->rows()->view("b");
    ASSERT_TRUE(rowA.isRaisable()) << rowA.terminalNote().toStdString();

    ASSERT_NE(activeWindow(), a->topLevel) << "the later windows are in front of it";
    QTest::mouseClick(&rowA, Qt::LeftButton, {}, rowA.rect().center());
    EXPECT_TRUE(runUntil([&] { return activeWindow() == a->topLevel; })) << "a click on the row";
    EXPECT_TRUE(rowA.isRaisable());

    rowB.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&rowB, Qt::Key_Return);
    EXPECT_TRUE(runUntil([&] { return activeWindow() == b.topLevel; })) << "Enter on the focused row";

    // Its terminal closes: the click changes nothing and the row says why.
    const std::int64_t gone = a->topLevel;
    a.reset();
    ASSERT_TRUE(
        runUntil([] { return shell("xdotool search --name '^ferrovel-row-a$' 2>/dev/null").empty(); }));
    QTest::mouseClick(&rowA, Qt::LeftButton, {}, rowA.rect().center());
    EXPECT_FALSE(rowA.isRaisable());
    EXPECT_TRUE(rowA.terminalNote() == QStringLiteral("Its terminal has closed.")
        || rowA.terminalNote() == QStringLiteral("Its terminal window is gone."))
        << rowA.terminalNote().toStdString();
    EXPECT_EQ(activeWindow(), b.topLevel);
    EXPECT_NE(activeWindow(), gone);
}

int main(int argc, char** argv)
{
    // Without a display the test skips; the application still needs a platform to start on.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
