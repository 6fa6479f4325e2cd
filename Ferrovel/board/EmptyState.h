#pragma once

#include "core/DayStats.h"
#include "tiles/TileScheduler.h"

#include <QWidget>

class QLabel;

namespace ferrovel {

class Stat;
class TileRow;

// What the board shows with no trains: ALL QUIET in green tiles, a sentence, and, once the day has seen a
// run or a call, four cards with the day's counters.
class EmptyState : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyState(TileScheduler& scheduler, QWidget* parent = nullptr);

    void setToday(const DayStats& today);

    TileRow* title() const { return title_; }
    QLabel* sentence() const { return sentence_; }
    // The four statistics cards as one group; hidden while the day is empty.
    QWidget* stats() const { return stats_; }
    Stat* stat(int index) const { return cards_[index]; }

    // The group's accessible label.
    static QString statsLabel(const DayStats& today);

private:
    TileRow* title_;
    QLabel* sentence_;
    QWidget* stats_;
    Stat* cards_[4];
};

} // namespace ferrovel
