/*
 * Assembles the board window's content in one column: header, folder banner, a stacked middle that
 * shows either the empty state or the table, and the ticker. Each display-model signal goes
 * through whileLive to the one refresh method that updates its part. While the board is not live
 * these updates are dropped, and setLive(true) runs the clock, date, today and rows refreshes
 * together. Terminal notes on the row views are set again after every rows refresh and whenever
 * the terminal access reports new notes.
 */
#include "board/BoardView.h"

#include "board/EmptyState.h"
#include "board/FolderBanner.h"
#include "board/Header.h"
#include "board/RowList.h"
#include "board/RowView.h"
#include "board/Table.h"
#include "board/TickerStrip.h"
#include "model/UIModel.h"
#include "setup/SetupModel.h"
#include "terminal/TerminalAccess.h"
#include "theme/Theme.h"
#include "theme/ThemePalette.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace ferrovel {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

BoardView::BoardView(Timing timing, UIModel& ui, VoiceControls controls, SetupModel* setup,
    std::function<void()> connectFolder, QWidget* parent)
    : QWidget(parent)
    , ui_(ui)
    , setup_(setup)
    , header_(new Header(timing.scheduler, this))
    , banner_(new FolderBanner(std::move(connectFolder), this))
    , middle_(new QStackedLayout)
    , table_(new Table(timing.scheduler, timing.clock))
    , empty_(new EmptyState(timing.scheduler))
    , ticker_(new TickerStrip(ui, std::move(controls), timing.clock, this))
{
    setPalette(Theme::palette(Theme::page()));
    setAutoFillBackground(true);

    // The empty state is added first, so it is the stack's current page until refreshRows picks
    // one.
    middle_->addWidget(empty_);
    middle_->addWidget(table_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(banner_);
    // Stretch 1 gives the middle all spare height, while the header, banner and ticker keep their
    // own heights.
    layout->addLayout(middle_, 1);
    layout->addWidget(ticker_);

    connect(&ui_, &UIModel::rowsChanged, this, [this] { whileLive(&BoardView::refreshRows); });
    connect(table_->rows(), &RowList::rowActivated, this, &BoardView::activateRow);
    connect(&ui_, &UIModel::pulsesChanged, this, [this] { whileLive(&BoardView::refreshPulses); });
    connect(&ui_, &UIModel::clockChanged, this, [this] { whileLive(&BoardView::refreshClock); });
    connect(&ui_, &UIModel::dateTextChanged, this, [this] { whileLive(&BoardView::refreshDate); });
    connect(&ui_, &UIModel::todayChanged, this, [this] { whileLive(&BoardView::refreshToday); });
    refreshClock();
    refreshDate();
    refreshToday();
    refreshRows();

    if (setup_) {
        connect(setup_, &SetupModel::connectedChanged, this, [this] {
            if (setup_)
                setFolderConnected(setup_->connected());
        });
        // Seeding connected_ with the opposite value makes setFolderConnected pass its equality
        // check, so the banner's visibility is always set on this first call.
        connected_ = !setup_->connected();
        setFolderConnected(setup_->connected());
    } else {
        banner_->hide();
    }
}

void BoardView::setFolderConnected(bool connected)
{
    if (connected == connected_)
        return;
    connected_ = connected;
    // Hidden, the banner takes no room and the board closes up under the header.
    banner_->setVisible(!connected_);
}

void BoardView::setLive(bool live)
{
    if (live == live_)
        return;
    live_ = live;
    // Going not live only records the flag and clears nothing, so the board keeps showing its last
    // state.
    if (!live_)
        return;
    refreshClock();
    refreshDate();
    refreshToday();
    refreshRows();
}

// Takes a pointer to a member refresh method, so every signal's lambda shares the one live check.
void BoardView::whileLive(void (BoardView::*update)())
{
    if (live_)
        (this->*update)();
}

void BoardView::refreshClock()
{
    header_->setClock(qs(ui_.clock()));
}

void BoardView::refreshDate()
{
    header_->setDate(qs(ui_.dateText()));
}

void BoardView::refreshToday()
{
    empty_->setToday(ui_.today());
}

void BoardView::refreshPulses()
{
    table_->setPulses(ui_.pulses());
}

void BoardView::refreshRows()
{
    const std::vector<BoardRow>& rows = ui_.rows();
    header_->setCounts(ui_.running(), ui_.needsYou());
    table_->setRows(rows, ui_.pulses());
    // The table is given the rows even when there are none; the stack then shows the empty state
    // for zero rows and the table otherwise.
    middle_->setCurrentWidget(rows.empty() ? static_cast<QWidget*>(empty_) : table_);
    refreshTerminalNotes();
}

void BoardView::setTerminalAccess(TerminalAccess* access)
{
    // Drops every connection from the previous access to this board, so its notes no longer
    // trigger refreshes here.
    if (terminals_)
        disconnect(terminals_, nullptr, this, nullptr);
    terminals_ = access;
    if (terminals_)
        connect(terminals_, &TerminalAccess::notesChanged, this,
            [this] { whileLive(&BoardView::refreshTerminalNotes); });
    refreshTerminalNotes();
}

void BoardView::refreshTerminalNotes()
{
    // With no terminal access, each row view gets a note that cannot be raised and an empty
    // description.
    for (RowView* view : table_->rows()->views()) {
        if (terminals_)
            view->setTerminalNote(terminals_->note(view->row()).raisable, terminals_->describe(view->row()));
        else
            view->setTerminalNote(false, QString());
    }
}

void BoardView::activateRow(const BoardRow& row)
{
    // The row may change while the desktop is asked; the attempt keeps its own copy.
    const BoardRow target = row;
    // A row that cannot go anywhere is refused without a try; its tooltip already says why.
    if (terminals_)
        terminals_->raise(target);
}

} // namespace ferrovel
