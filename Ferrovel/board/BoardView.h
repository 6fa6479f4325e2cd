#pragma once

#include "core/Clock.h"
#include "model/AppModel.h"
#include "tiles/TileScheduler.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace ferrovel {

class EmptyState;
class FolderBanner;
class Header;
class SetupModel;
class Table;
class TerminalAccess;
class TickerStrip;
class UIModel;

// The content of the board window: the header with the clock and counters, the folder warning while the
// shared folder is not connected, the trains (or the quiet state) and the ticker. It reads the display
// model and follows each field's own signal, so a change redraws only the part that shows it. Always dark.
class BoardView : public QWidget
{
    Q_OBJECT

public:
    // Where the animations take their time and flips their slots; tests hand in a manual clock.
    struct Timing
    {
        Clock& clock;
        TileScheduler& scheduler;
    };

    // setup may be null (then the folder counts as connected); connectFolder runs when the banner's
    // Connect is pressed.
    BoardView(Timing timing, UIModel& ui, VoiceControls controls, SetupModel* setup,
        std::function<void()> connectFolder, QWidget* parent = nullptr);

    // Where a click on a row, or Enter on a focused one, takes the user: that train's terminal. Without
    // it (null) rows are not clickable and have no tooltip.
    void setTerminalAccess(TerminalAccess* access);

    // Shows or hides the folder banner; follows the setup model when there is one.
    void setFolderConnected(bool connected);
    bool folderConnected() const { return connected_; }

    // A board that is not live leaves the display model alone (a flood would otherwise rebuild rows nobody
    // sees); going live brings every part up to date at once. Its window turns it off while hidden.
    void setLive(bool live);
    bool isLive() const { return live_; }

    Header* header() const { return header_; }
    FolderBanner* banner() const { return banner_; }
    Table* table() const { return table_; }
    EmptyState* emptyState() const { return empty_; }
    TickerStrip* ticker() const { return ticker_; }

    QSize sizeHint() const override { return {1180, 780}; }

private:
    void refreshRows();
    // Runs update now while live; otherwise the board catches up when it goes live.
    void whileLive(void (BoardView::*update)());
    void refreshClock();
    void refreshDate();
    void refreshToday();
    void refreshPulses();
    void refreshTerminalNotes();
    void activateRow(const BoardRow& row);

    UIModel& ui_;
    QPointer<SetupModel> setup_;
    QPointer<TerminalAccess> terminals_;
    bool connected_ = true;
    bool live_ = true;
    Header* header_;
    FolderBanner* banner_;
    QStackedLayout* middle_;
    Table* table_;
    EmptyState* empty_;
    TickerStrip* ticker_;
};

} // namespace ferrovel
