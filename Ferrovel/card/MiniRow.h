#pragma once

#include "core/BoardRow.h"

#include <QColor>
#include <QWidget>

namespace ferrovel {

// One train in the card, in a single line: the platform badge, the destination with a short grey detail,
// and the status word. An agent waiting for the user sits on a warm background with an ember badge; a
// cancelled run gets a red badge.
class MiniRow : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { agent, cancelled, other };

    static constexpr int padX = 12;
    static constexpr int padY = 6;
    static constexpr int spacing = 12;
    static constexpr int badgeSize = 28;
    static constexpr qreal badgeRadius = 8.0;
    static constexpr qreal radius = 9.0;

    explicit MiniRow(const BoardRow& row, QWidget* parent = nullptr);

    const BoardRow& row() const { return row_; }
    Kind kind() const;

    // What the badge shows: the platform, or an en dash when there is none.
    QString badgeText() const;
    // The grey text after the destination: the disambiguator, else the quoted title, else nothing.
    QString detail() const;

    QColor badgeInk() const;
    QColor badgeFill() const;
    QColor statusInk() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoardRow row_;
};

} // namespace ferrovel
