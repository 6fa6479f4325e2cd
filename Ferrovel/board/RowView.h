#pragma once

#include "board/RowStyle.h"
#include "core/BoardRow.h"
#include "tiles/TileScheduler.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QGraphicsOpacityEffect;

namespace ferrovel {

class FlapTile;
class LayerBlink;
class TileRow;

// One train on the board: departure time, destination with its second line, platform and status. The
// tiles live as long as the row, so a change of the row's data flips only the characters that changed.
class RowView : public QWidget
{
    Q_OBJECT

public:
    // Each row's first flips start this much after the row above.
    static constexpr Ms rowDelayMs = 55;

    RowView(TileScheduler& scheduler, Clock& clock, QWidget* parent = nullptr);

    // The row's data, its place on the board (which staggers its first flips) and its call count.
    void setRow(const BoardRow& row, int index, std::int64_t pulse);
    const BoardRow& row() const { return row_; }
    const RowStyle& rowStyle() const { return style_; }
    int index() const { return index_; }

    // The fade of an arriving or leaving row, multiplied into the style's opacity.
    void setFade(qreal fade);
    qreal fade() const { return fade_; }
    // The opacity the row is drawn at: the style's times the fade.
    qreal opacity() const;

    TileRow* timeTiles() const { return time_; }
    FlapTile* platformTile() const { return platform_; }
    TileRow* statusTiles() const { return status_; }
    LayerBlink* blink() const { return blink_; }
    // The first line as drawn (destination, then the quoted title when it shows) and the second line.
    QString firstLine() const;
    QString secondLine() const { return QString::fromStdString(row_.sub); }
    // Whether the quoted title follows the destination.
    bool showsTitle() const;

    // The spoken description of the row.
    static QString accessibleLabel(const BoardRow& row);
    static int rowHeight();
    static int minimumRowWidth();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether a click can take the user to the train's terminal (then the pointer is a pointing hand),
    // and the tooltip's sentence: where the click goes, or why it cannot.
    void setTerminalNote(bool raisable, const QString& text);
    bool isRaisable() const { return raisable_; }
    QString terminalNote() const { return note_; }

signals:
    // A click on the row, or Enter or Space while it has the keyboard focus.
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void place();
    void applyOpacity();
    QRect textRect() const;

    BoardRow row_;
    RowStyle style_;
    int index_ = -1;
    qreal fade_ = 1.0;
    bool first_ = true;
    std::int64_t pulse_ = 0;
    TileRow* time_;
    FlapTile* platform_;
    LayerBlink* blink_;
    TileRow* status_;
    QPointer<QGraphicsOpacityEffect> effect_;
    bool raisable_ = false;
    QString note_;
    bool pressed_ = false;
};

} // namespace ferrovel
