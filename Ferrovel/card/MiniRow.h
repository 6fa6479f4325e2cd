#pragma once

#include "core/BoardRow.h"

#include <QColor>
#include <QWidget>

namespace ferrovel {

struct MiniRowLook;

// One train in the card, in a single line: the platform badge, the destination with a short grey detail,
// and the status word. An agent waiting for the user sits on a warm background with an ember badge; a
// cancelled run gets a red badge.
class MiniRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padX = 12;
    static constexpr int padY = 6;
    static constexpr int spacing = 12;
    static constexpr int badgeSize = 28;
    static constexpr qreal badgeRadius = 8.0;
    static constexpr qreal radius = 9.0;

    explicit MiniRow(const BoardRow& row, QWidget* parent = nullptr);

    const BoardRow& row() const { return row_; }

    // What the badge shows: the platform, or an en dash when there is none.
    QString badgeText() const;
    // The grey text after the destination: the disambiguator, else the quoted title, else the command on
    // one line, else nothing.
    QString detail() const;

    QColor badgeInk() const;
    QColor badgeFill() const;
    QColor statusInk() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether a click takes the user to the train's terminal (then the pointer is a pointing hand); when
    // it cannot, why is added to the tooltip.
    void setTerminalNote(bool raisable, const QString& why);
    bool isRaisable() const { return raisable_; }

signals:
    // A click on a row that can take the user to its terminal.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString baseToolTip() const;
    const MiniRowLook& look() const;

    BoardRow row_;
    bool raisable_ = false;
    bool pressed_ = false;
};

} // namespace ferrovel
