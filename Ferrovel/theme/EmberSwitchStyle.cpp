/*
 * Paints one switch: a filled capsule, a border inside its edge, and a knob over a radial-gradient
 * shadow, all sized from the header's constants. Colours come from Theme and Palette, and the
 * painter's state is saved and restored around the drawing.
 */
#include "theme/EmberSwitchStyle.h"

#include "drawing/Palette.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace ferrovel::EmberSwitchStyle {

QColor trackColour(bool on)
{
    return on ? Theme::ember() : Theme::chip();
}

QColor borderColour(bool on)
{
    return on ? Theme::ember() : Theme::lineHi();
}

void paint(QPainter& painter, const QRectF& trackRect, bool on, qreal position, bool rightToLeft)
{
    // Only trackRect's top-left is used; the size is always trackSize.
    const QRectF track(trackRect.topLeft(), trackSize);
    const qreal radius = track.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);
    painter.fillPath(capsule, trackColour(on));
    // The border lies inside the edge: stroke a path inset by half its width.
    const qreal inset = borderWidth / 2;
    QPainterPath border;
    // A stroke is centred on its path, so an inset of 0.5 keeps the 1-wide border wholly inside
    // the capsule; the corner radius shrinks by the same amount.
    border.addRoundedRect(track.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.strokePath(border, QPen(borderColour(on), borderWidth));

    // travel = 30 − 14 − 4 = 12. At position 0 the centre is 9 from the left, at 1 it is 21;
    // right-to-left reverses this.
    const qreal travel = track.width() - knobDiameter - 2 * knobMargin;
    const qreal along = rightToLeft ? 1.0 - position : position;
    const QPointF centre(track.left() + knobMargin + knobDiameter / 2 + along * travel, track.center().y());

    // Shadow: black at 30 %, blurred by 1 point, half a point down.
    const qreal r = knobDiameter / 2;
    const QPointF shadowCentre = centre + QPointF(0, 0.5);
    QRadialGradient shadow(shadowCentre, r + 1);
    const QColor shade = Palette::knobShadow.colour();
    QColor clear = shade;
    clear.setAlpha(0);
    shadow.setColorAt(0.0, shade);
    // r = 7, so the gradient radius is 8: solid out to 6/8 = 0.75, then fading to clear at the
    // edge.
    shadow.setColorAt((r - 1) / (r + 1), shade);
    shadow.setColorAt(1.0, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, r + 1, r + 1);

    painter.setBrush(Palette::knob.colour());
    painter.drawEllipse(centre, r, r);
    painter.restore();
}

} // namespace ferrovel::EmberSwitchStyle
