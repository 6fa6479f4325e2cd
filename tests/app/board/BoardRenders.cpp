// Writes pictures of the board at chosen instants into a folder, for looking at by eye:
//   board-full.png        twelve rows covering every status, long and non-Latin destinations, settled
//   board-full-tall.png   the same in a window tall enough for all twelve rows
//   board-first-flip.png  the same board 250 ms into its first drawing
//   board-blink.png       a FERROVEL row at the faint end of its blink
//   quiet-stats.png       the quiet state with the day's statistics
//   quiet-empty.png       the quiet state of an empty day
//   ticker-held.png       the ticker with a call held back while the microphone is busy
//   folder-banner.png     the board while the shared folder is not connected
//   board-focused.png     the second row focused from the keyboard, its terminal known
//   tooltip-raisable.png  the tooltip of a row that goes to its terminal
//   tooltip-no-term.png   the tooltip of a row whose terminal is not known
//   tooltip-desktop.png   the tooltip of a row on a desktop that cannot raise windows
// Run at 2x with QT_SCALE_FACTOR=2; scripts/render-board does both.
#include "ManualClock.h"
#include "board/BoardView.h"
#include "board/RowList.h"
#include "board/RowView.h"
#include "board/Table.h"
#include "board/TickerStrip.h"
#include "model/UIModel.h"
#include "shell/Translations.h"
#include "terminal/TerminalAccess.h"
#include "tiles/LayerBlink.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QToolTip>

#include <cstdio>

using namespace ferrovel;
using ferrovel::testing::ManualClock;

namespace {

BoardRow row(const char* id, const char* time, const char* destination, const char* sub, const char* platform,
    TrainStatus status)
{
    BoardRow r;
    r.id = id;
    r.time = time;
    r.destination = destination;
    r.sub = sub;
    r.platform = platform;
    r.status = status;
    return r;
}

std::vector<BoardRow> fullBoard()
{
    std::vector<BoardRow> rows {
        row("1", "09:41", "claude", "Claude has a question for you · ~/src/ferrovel", "1",
            TrainStatus::ferrovel),
        row("2", "09:38", "cargo test --workspace", "running 2m · ~/src/engine", "2", TrainStatus::onTime),
        row("3", "09:40", "npm run build", "starting · ~/src/web", "3", TrainStatus::boarding),
        row("4", "09:12", "make -j8 release", "exit 2 after 41s · ~/src/kernel", "4", TrainStatus::cancelled),
        row("5", "09:05", "rsync -av ~/photos /mnt/backup", "done in 12m · ~", "5", TrainStatus::departed),
        row("6", "08:57", "pytest -x", "stopped by the user · ~/src/api", "6", TrainStatus::stopped),
        row("7", "09:30",
            "docker compose up --build --force-recreate --remove-orphans "
            "the-very-long-service-name-that-goes-on",
            "a second line that is also far too long to fit in the space the destination column leaves it",
            "7", TrainStatus::onTime),
        row("8", "09:31", "Москва — Санкт-Петербург", "сборка документации · ~/проекты/доклад", "8",
            TrainStatus::onTime),
        row("9", "09:33", "Αθήνα κεντρικός σταθμός", "δοκιμές · ~/έργα", "9", TrainStatus::boarding),
        row("10", "09:34", "مرحبا بالعالم", "תיקייה · ~/src/rtl", "", TrainStatus::onTime),
        row("11", "09:35", "claude", "app · thinking", "2", TrainStatus::onTime),
        row("12", "09:36", "claude", "web · waiting for you", "3", TrainStatus::ferrovel),
    };
    rows[1].title = "Straße über Äpfel";
    rows[10].title = "Refactor the tile scheduler";
    rows[10].disambiguator = "app";
    rows[11].title = "Write the release notes for the next version of the board";
    return rows;
}

class Renders
{
public:
    explicit Renders(QDir out)
        : out_(std::move(out))
    {
    }

    // A fresh board in a window of the given size, shown, with the model filled by fill.
    template<typename Fill>
    void scene(const char* name, QSize size, Fill fill, Ms settleMs, bool connected = true)
    {
        ManualClock clock;
        TileScheduler scheduler(clock);
        UIModel ui;
        ui.setClock("09:41");
        ui.setDateText("Thursday 17 December");
        BoardView board(BoardView::Timing {clock, scheduler}, ui, VoiceControls {}, nullptr, [] {});
        board.setFolderConnected(connected);
        board.resize(size);
        fill(ui, board, clock, true);
        board.show();
        clock.advance(settleMs);
        fill(ui, board, clock, false);
        const QPixmap shot = board.grab();
        const QString file = out_.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!shot.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ok_ = false;
            return;
        }
        std::printf("%s (%dx%d)\n", qPrintable(file), shot.width(), shot.height());
    }

    // The tooltip a row shows under the pointer, on its own.
    void tooltip(const char* name, TerminalAccess& access, const BoardRow& shown)
    {
        ManualClock clock;
        TileScheduler scheduler(clock);
        UIModel ui;
        ui.setRows({shown});
        BoardView board(BoardView::Timing {clock, scheduler}, ui, VoiceControls {}, nullptr, [] {});
        board.setTerminalAccess(&access);
        board.resize(1180, 400);
        board.show();
        clock.advance(3000);
        RowView* view = board.table()->rows()->views().front();
        QToolTip::showText(view->mapToGlobal(view->rect().center()), view->toolTip(), view);
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The label may still be fading in; its picture is ready.
            if (w->inherits("QTipLabel"))
                save(name, w->grab());
        }
        QToolTip::hideText();
    }

    void save(const char* name, const QPixmap& shot)
    {
        const QString file = out_.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!shot.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ok_ = false;
            return;
        }
        std::printf("%s (%dx%d)\n", qPrintable(file), shot.width(), shot.height());
    }

    bool ok() const { return ok_; }

private:
    QDir out_;
    bool ok_ = true;
};

void spokenCall(UIModel& ui)
{
    ui.setLastTime("09:41");
    ui.setLastParts({{"Platform 1, ", false}, {"claude", true}, {" needs you.", false}});
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // In the language the environment asks for, as the application shows it (LC_ALL=de_DE.UTF-8: German).
    const Translations translations(Translations::messagesLocale());
    // Pictures at a larger desktop font: FERROVEL_RENDER_POINTS sets the application font's point size.
    if (const qreal points = qEnvironmentVariable("FERROVEL_RENDER_POINTS").toDouble(); points > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    const QStringList args = app.arguments();
    QDir out(args.size() > 1 ? args.at(1) : QStringLiteral("board-renders"));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    Renders renders(out);
    const QSize window(1180, 780);
    auto full = [](UIModel& ui, BoardView&, ManualClock&, bool before) {
        if (!before)
            return;
        ui.setRows(fullBoard());
        ui.setPulses({{"1", 2}});
        spokenCall(ui);
        DayStats today("2026-12-17");
        today.departed = 4;
        ui.setToday(today);
    };
    renders.scene("board-full", window, full, 3000);
    renders.scene("board-full-tall", QSize(1180, 1220), full, 3000);
    // The smallest board the window allows: the rows out of sight are counted at the foot.
    renders.scene("board-full-minimum", QSize(1000, 560), full, 3000);
    // The twelfth row's agent begins to wait while the board shows the top: it is scrolled into view.
    renders.scene(
        "board-waiting-below", window,
        [](UIModel& ui, BoardView&, ManualClock& clock, bool before) {
            std::vector<BoardRow> rows = fullBoard();
            rows[0].status = TrainStatus::onTime;
            rows[11].status = before ? TrainStatus::onTime : TrainStatus::ferrovel;
            ui.setRows(rows);
            if (!before)
                clock.advance(3000);
        },
        3000);
    renders.scene("board-first-flip", window, full, 250);
    renders.scene(
        "board-blink", window,
        [](UIModel& ui, BoardView& board, ManualClock& clock, bool before) {
            if (before) {
                std::vector<BoardRow> rows = fullBoard();
                ui.setRows({rows[0], rows[1], rows[11]});
                spokenCall(ui);
                return;
            }
            // On to the faint end of the blink: 0.8 s into a 1.6 s cycle.
            LayerBlink* blink = board.table()->rows()->views().front()->blink();
            clock.advance((2400 - (clock.monotonicMs() - *blink->blinkStart()) % 1600) % 1600);
        },
        3000);
    renders.scene(
        "quiet-stats", window,
        [](UIModel& ui, BoardView&, ManualClock&, bool before) {
            if (!before)
                return;
            DayStats today("2026-12-17");
            today.departed = 12;
            today.cancelled = 3;
            today.stopped = 1;
            today.calls = 7;
            ui.setToday(today);
        },
        3000);
    renders.scene(
        "quiet-empty", window, [](UIModel&, BoardView&, ManualClock&, bool) {}, 3000);
    renders.scene(
        "ticker-held", QSize(1180, 520),
        [](UIModel& ui, BoardView&, ManualClock&, bool before) {
            if (!before)
                return;
            std::vector<BoardRow> rows = fullBoard();
            ui.setRows({rows[0], rows[1]});
            ui.setLastTime("09:41");
            ui.setLastParts({{"Platform 1, ", false}, {"claude", true}, {" has a question for you.", false}});
            ui.setLastSilence("MIC IN USE");
            ui.setMicBusy(true);
        },
        2000);
    renders.scene(
        "folder-banner", window,
        [](UIModel& ui, BoardView&, ManualClock&, bool before) {
            if (before)
                ui.setRows({fullBoard()[1]});
        },
        3000, false);

    TerminalAccess access(std::nullopt, [](const BoardRow&) { return RaiseOutcome::done(); });
    TerminalInfo xterm;
    xterm.pid = 4242;
    xterm.program = "xterm";
    renders.scene(
        "board-focused", window,
        [&](UIModel& ui, BoardView& board, ManualClock&, bool before) {
            if (before) {
                std::vector<BoardRow> rows = fullBoard();
                for (BoardRow& r : rows)
                    r.term = xterm;
                ui.setRows(rows);
                spokenCall(ui);
                board.setTerminalAccess(&access);
                return;
            }
            board.activateWindow();
            QApplication::processEvents();
            board.table()->rows()->views().at(1)->setFocus(Qt::TabFocusReason);
        },
        3000);
    BoardRow withTerm = fullBoard()[1];
    withTerm.term = xterm;
    renders.tooltip("tooltip-raisable", access, withTerm);
    renders.tooltip("tooltip-no-term", access, fullBoard()[1]);
    TerminalAccess none("This desktop does not let Ferrovel bring a terminal to the front.", {});
    renders.tooltip("tooltip-desktop", none, withTerm);
    return renders.ok() ? 0 : 1;
}
