#pragma once

#include "tiles/TileScheduler.h"

#include <QWidget>

class QLabel;

namespace ferrovel {

class Card;
class TileRow;

// The top of the board: the split-flap clock with the date under it, and the RUNNING and NEEDS YOU counters.
class Header : public QWidget
{
    Q_OBJECT

public:
    explicit Header(TileScheduler& scheduler, QWidget* parent = nullptr);

    void setClock(const QString& clock);
    void setDate(const QString& date);
    void setCounts(int running, int needsYou);

    TileRow* clock() const { return clock_; }
    QLabel* date() const { return date_; }
    Card* runningCard() const { return running_; }
    Card* needsYouCard() const { return needsYou_; }
    QLabel* runningNumber() const { return runningNumber_; }
    QLabel* needsYouNumber() const { return needsYouNumber_; }

private:
    TileRow* clock_;
    QLabel* date_;
    QLabel* runningNumber_;
    QLabel* needsYouNumber_;
    Card* running_;
    Card* needsYou_;
};

} // namespace ferrovel
