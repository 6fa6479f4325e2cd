/*
 * Draws a fixed-size titled box: the title label and the given content stack left-aligned inside
 * 16 by 10 margins, and the paint event fills a rounded rectangle of radius 12 with an inset
 * outline. The static paintBox overloads let other widgets draw the same box. The second overload
 * draws the full shape unless the exposed area lies wholly in the plain interior.
 */
#include "board/Card.h"

#include "widgets/Fonts.h"
#include "widgets/Label.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ferrovel {

Card::Card(const QString& title, const QColor& tint, const QColor& bg, const QColor& line, QWidget* content,
    QWidget* parent)
    : QWidget(parent)
    , title_(makeLabel(title, Fonts::system(11, QFont::Normal, 1.1), tint, this))
    , content_(content)
    , bg_(bg)
    , line_(line)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(2);
    layout->addWidget(title_, 0, Qt::AlignLeft);
    layout->addWidget(content_, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Card::paintBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& bg, const QColor& line)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, bg);
    // The outline lies inside the edge, so neighbours never overlap it.
    painter.setPen(QPen(line, 1.0));
    painter.setBrush(Qt::NoBrush);
    // Moving each edge in by half a pixel centres the 1-point pen on the inner pixel row, and the
    // radius shrinks by the same half so the curve follows the fill.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

void Card::paintBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& bg, const QColor& line,
    const QRect& exposed)
{
    // Inside the outline and away from the corners' curves, the box is its fill alone.
    const QRectF band = rect.adjusted(radius, 1, -radius, -1);
    if (band.contains(QRectF(exposed))) {
        painter.fillRect(exposed, bg);
        return;
    }
    paintBox(painter, rect, radius, bg, line);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBox(painter, rect(), 12, bg_, line_);
}

} // namespace ferrovel
