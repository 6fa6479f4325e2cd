#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace ferrovel {

// A titled box: a small tracked title over any content, on a rounded, outlined fill.
class Card : public QWidget
{
    Q_OBJECT

public:
    Card(const QString& title, const QColor& tint, const QColor& bg, const QColor& line, QWidget* content,
        QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QWidget* content() const { return content_; }

    // The box behind cards and statistics: radius 12, filled, with a 1-point outline inside its edge.
    static void paintBox(
        QPainter& painter, const QRectF& rect, qreal radius, const QColor& bg, const QColor& line);
    // The same for a repaint of only the exposed part: where that lies clear of the rounded corners and the
    // outline, as under a row's animated tiles, a plain fill draws the same pixels at a fraction of the cost.
    static void paintBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& bg,
        const QColor& line, const QRect& exposed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QWidget* content_;
    QColor bg_;
    QColor line_;
};

} // namespace ferrovel
