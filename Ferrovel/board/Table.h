#pragma once

#include "core/BoardRow.h"
#include "tiles/TileScheduler.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;

namespace ferrovel {

class RowList;

// The column headings over the rows, which scroll without visible scroll bars (wheel, touchpad and keys
// still scroll them). Rows out of sight are never silent: a marker at the foot (and at the head, once
// scrolled) says how many more there are, and an agent that starts to wait is scrolled into view.
class Table : public QWidget
{
    Q_OBJECT

public:
    Table(TileScheduler& scheduler, Clock& clock, QWidget* parent = nullptr);

    void setRows(const std::vector<BoardRow>& rows, const std::map<std::string, std::int64_t>& pulses);
    void setPulses(const std::map<std::string, std::int64_t>& pulses);

    RowList* rows() const { return rows_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Left edges of the four headings, in the table's coordinates.
    std::vector<int> headingX() const;
    static int headingsHeight();
    // How many rows lie wholly or partly below (above) the visible part of the list.
    int rowsBelow() const { return below_; }
    int rowsAbove() const { return above_; }
    QLabel* moreBelowMarker() const { return moreBelow_; }
    QLabel* moreAboveMarker() const { return moreAbove_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMarkers();
    void placeMarkers();

    QScrollArea* scroll_;
    RowList* rows_;
    QLabel* moreBelow_;
    QLabel* moreAbove_;
    std::vector<BoardRow> shown_;
    int below_ = 0;
    int above_ = 0;
};

} // namespace ferrovel
