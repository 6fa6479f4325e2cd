#pragma once

#include "core/BoardRow.h"
#include "tiles/TileScheduler.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QScrollArea;

namespace ferrovel {

class RowList;

// The column headings over the rows, which scroll without visible scroll bars (wheel, touchpad and keys
// still scroll them).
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

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* scroll_;
    RowList* rows_;
};

} // namespace ferrovel
