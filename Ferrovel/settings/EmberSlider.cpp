/*
 * Draws a horizontal slider as a rounded track filled up to a round knob, and maps mouse positions
 * to values. trackStart and trackLength give the run of the knob's centre; fraction turns the
 * value into a share of that run for painting, and valueAt turns an x position back into a value.
 * Both mirror the run under right-to-left layout. A press jumps the knob to the pointer and holds
 * the slider down, moves follow only while it is down, and a release settles the value and lets
 * go.
 */
#include "settings/EmberSlider.h"

#include "drawing/Palette.h"
#include "theme/Theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace ferrovel {

EmberSlider::EmberSlider(QWidget* parent)
    : QAbstractSlider(parent)
{
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize EmberSlider::sizeHint() const
{
    // The height is the knob plus 3 pixels on each side, room for the half-pixel shadow and the
    // focus ring drawn 2 pixels outside the knob: 16 + 6 = 22.
    return {200, int(knobDiameter) + 6};
}

QSize EmberSlider::minimumSizeHint() const
{
    return {int(knobDiameter) * 3, int(knobDiameter) + 6};
}

qreal EmberSlider::trackStart() const
{
    // With the 16-pixel knob the centre's run starts 10 pixels in, so a knob at either end keeps 2
    // pixels between its edge and the widget's.
    return knobDiameter / 2 + 2;
}

qreal EmberSlider::trackLength() const
{
    // Held at 1 or more so valueAt never divides by zero on a widget narrower than the two insets.
    return std::max(1.0, width() - 2 * trackStart());
}

qreal EmberSlider::fraction() const
{
    const int span = maximum() - minimum();
    // An empty or inverted range reads as the minimum's end rather than dividing by zero.
    return span <= 0 ? 0.0 : qreal(value() - minimum()) / span;
}

int EmberSlider::valueAt(qreal x) const
{
    qreal f = std::clamp((x - trackStart()) / trackLength(), 0.0, 1.0);
    if (isRightToLeft())
        f = 1.0 - f;
    // Example: range 0 to 100 on a 220-pixel widget gives start 10 and length 200; x = 110 gives f
    // = 0.5 and value 50, and an x left of 10 clamps to 0.
    return minimum() + qRound(f * (maximum() - minimum()));
}

void EmberSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const qreal midY = height() / 2.0;
    const qreal start = trackStart();
    const qreal length = trackLength();
    const qreal f = isRightToLeft() ? 1.0 - fraction() : fraction();
    const qreal knobX = start + f * length;

    // The track reaches half its height past each end of the run, so its rounded caps sit under
    // the knob at the minimum and the maximum.
    const QRectF track(start - trackHeight / 2, midY - trackHeight / 2, length + trackHeight, trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::lineHi());
    painter.drawRoundedRect(track, trackHeight / 2, trackHeight / 2);
    QRectF filled = track;
    // The fill runs from the minimum's end to the knob, and under right-to-left the minimum's end
    // is on the right.
    if (isRightToLeft())
        filled.setLeft(knobX);
    else
        filled.setRight(knobX);
    painter.setBrush(Theme::ember());
    painter.drawRoundedRect(filled, trackHeight / 2, trackHeight / 2);

    const QRectF knob(knobX - knobDiameter / 2, midY - knobDiameter / 2, knobDiameter, knobDiameter);
    painter.setBrush(Palette::knobShadow.colour());
    // The shadow is the knob grown by half a pixel and dropped by half a pixel, drawn first so
    // only its lower rim shows around the knob.
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Palette::knob.colour());
    painter.drawEllipse(knob);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::emberHi(), 1.5));
        painter.drawEllipse(knob.adjusted(-2, -2, 2, 2));
    }
}

void EmberSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Marked down before the move, so that later mouse moves are followed.
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().x()));
    event->accept();
}

void EmberSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    setSliderPosition(valueAt(event->position().x()));
    event->accept();
}

void EmberSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isSliderDown()) {
        setSliderPosition(valueAt(event->position().x()));
        setSliderDown(false);
    }
    event->accept();
}

} // namespace ferrovel
