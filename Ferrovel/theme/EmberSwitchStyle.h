#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The look of every on/off switch: a capsule track and a white knob with a soft shadow.
namespace ferrovel::EmberSwitchStyle {

inline constexpr QSizeF trackSize {30.0, 18.0};
inline constexpr qreal knobDiameter = 14.0;
inline constexpr qreal knobMargin = 2.0;
inline constexpr qreal borderWidth = 1.0;
// The knob's motion: a spring with this response and damping fraction.
inline constexpr double springResponseMs = 250.0;
inline constexpr double springDamping = 0.8;

QColor trackColour(bool on);
QColor borderColour(bool on);

// Draws the track at trackRect's top-left (trackRect has trackSize) with the knob at position, 0 against
// the leading end and 1 against the trailing end (values a little outside follow the spring's overshoot).
void paint(QPainter& painter, const QRectF& trackRect, bool on, qreal position, bool rightToLeft = false);

} // namespace ferrovel::EmberSwitchStyle
