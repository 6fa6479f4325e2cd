#pragma once

#include "core/BoardRow.h"
#include "core/Clock.h"
#include "theme/Spring.h"
#include "tiles/TileScheduler.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ferrovel {

class RowView;

// The board's rows, stacked 8 points apart and keyed by train id: a row that stays keeps its view (and so
// its tiles), a new row fades in, a removed row fades out where it stood, and rows that change places
// slide there on a spring. Motion runs on the shared frame grid only while something moves and the list is
// visible; hidden, or with animations off, everything jumps to where it belongs.
class RowList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int bottomPadding = 4;
    static constexpr double responseMs = 300;
    static constexpr double dampingFraction = 0.85;

    RowList(TileScheduler& scheduler, Clock& clock, QWidget* parent = nullptr);
    ~RowList() override;

    void setRows(const std::vector<BoardRow>& rows, const std::map<std::string, std::int64_t>& pulses);
    void setPulses(const std::map<std::string, std::int64_t>& pulses);

    // The view of a row on the board (not one fading out), or null.
    RowView* view(const std::string& id) const;
    // The views in board order.
    std::vector<RowView*> views() const;
    // Rows still fading out.
    int leavingCount() const { return static_cast<int>(leaving_.size()); }
    // Where a row at place index comes to rest.
    static int restingY(int index);
    bool isMoving() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A row on the board was clicked, or Enter or Space pressed on it; rows fading out do not count.
    void rowActivated(const BoardRow& row);
    // The arrow keys moved the keyboard focus to this row, which may lie outside the visible area.
    void rowFocused(RowView* view);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Entry;

    void tick();
    void finish();
    void refit();

    TileScheduler& scheduler_;
    Clock& clock_;
    std::vector<std::unique_ptr<Entry>> rows_;
    std::vector<std::unique_ptr<Entry>> leaving_;
    std::unique_ptr<Timer> frame_;
};

} // namespace ferrovel
