#include "board/ReplayButton.h"

#include "board/Card.h"
#include "drawing/Palette.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ferrovel {

namespace {

constexpr qreal glyphSize = 15;

// An open circle with an arrowhead at its upper left end, pointing anticlockwise.
void drawArrow(QPainter& painter, const QRectF& box, const QColor& colour)
{
    const qreal r = glyphSize * 0.40;
    const QPointF c = box.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(colour, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // From the top, the long way round clockwise on screen, stopping short at the upper left.
    const qreal startDeg = 115;
    const qreal spanDeg = -290;
    painter.drawArc(circle, int(startDeg * 16), int(spanDeg * 16));
    // The head sits at the arc's start and points along the anticlockwise direction there.
    const qreal a = qDegreesToRadians(startDeg);
    const QPointF tip(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    const QPointF along(-std::sin(a), -std::cos(a)); // anticlockwise tangent on screen
    const QPointF normal(std::cos(a), -std::sin(a));
    const qreal head = glyphSize * 0.26;
    QPainterPath arrow;
    arrow.moveTo(tip + along * head * 0.9);
    arrow.lineTo(tip - along * head * 0.3 + normal * head * 0.75);
    arrow.lineTo(tip - along * head * 0.3 - normal * head * 0.75);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(arrow);
    painter.restore();
}

} // namespace

ReplayButton::ReplayButton(QWidget* parent)
    : QAbstractButton(parent)
{
    themed_ = QIcon::fromTheme(QStringLiteral("view-refresh-symbolic"));
    setAccessibleName(tr("Replay last announcement"));
    setToolTip(tr("Replay last announcement"));
    // Read after the name; the tool tip would only say the name again.
    setAccessibleDescription(tr("Plays the last call of the station voice again"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(44, 36);
}

void ReplayButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(drawnOpacity());
    const QColor fill = (isDown() ? Palette::buttonFillDown : Palette::buttonFill).colour();
    Card::paintBox(painter, rect(), 8, fill, Theme::lineHi());
    const QRectF box(rect().center().x() - glyphSize / 2.0 + 0.5, rect().center().y() - glyphSize / 2.0 + 0.5,
        glyphSize, glyphSize);
    if (themed_.isNull()) {
        drawArrow(painter, box, Theme::text());
    } else {
        // Symbolic icons are drawn in one dark colour; recolour them for the dark board.
        const qreal dpr = devicePixelRatioF();
        QPixmap icon = themed_.pixmap(QSize(int(glyphSize), int(glyphSize)), dpr);
        QPainter tint(&icon);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(0, 0, glyphSize, glyphSize), Theme::text());
        tint.end();
        painter.drawPixmap(box.topLeft(), icon);
    }
    if (hasFocus()) {
        painter.setOpacity(1.0);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Theme::ember(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

} // namespace ferrovel
