/*
 * Draws and animates the switch. A toggle retargets a Spring on the Clock's time; tick samples the
 * spring into position_ and rearms the single frame timer every frameMs until it settles.
 * paintEvent hands position_ to EmberSwitchStyle. Hiding finishes the motion at once and showing
 * calls tick again, so frames are only scheduled while the widget is visible.
 */
#include "theme/EmberSwitch.h"

#include "theme/EmberSwitchStyle.h"
#include "theme/Theme.h"
#include "widgets/Motion.h"

#include <QPainter>
#include <QPen>

namespace ferrovel {

EmberSwitch::EmberSwitch(const QString& text, Clock& clock, QWidget* parent)
    : QAbstractButton(parent)
    , clock_(clock)
    , spring_(EmberSwitchStyle::springResponseMs, EmberSwitchStyle::springDamping)
    , frame_(clock_.makeTimer())
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A hidden switch, or one with animations off, jumps straight to its end. Either way tick
    // repaints and starts frames if motion remains.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (isVisible() && animationsEnabled(this)) {
            spring_.retarget(on ? 1.0 : 0.0, clock_.monotonicMs());
        } else {
            spring_.jump(on ? 1.0 : 0.0);
        }
        tick();
    });
}

EmberSwitch::~EmberSwitch() = default;

bool EmberSwitch::isAnimating() const
{
    return frame_->isActive();
}

QSize EmberSwitch::sizeHint() const
{
    // The focus margin pads each side: the 30x18 track becomes 34x22. With text, the width is text
    // advance + 8 + 34 and the height is the larger of 22 and the font height.
    const QSize track = EmberSwitchStyle::trackSize.toSize() + QSize(2 * focusMargin, 2 * focusMargin);
    if (text().isEmpty())
        return track;
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + labelGap + track.width(), std::max(track.height(), fm.height())};
}

QRectF EmberSwitch::trackRect() const
{
    const QSizeF track = EmberSwitchStyle::trackSize;
    // The track sits at the trailing end. At width 100 left-to-right, x = 100 − 2 − 30 = 68;
    // right-to-left, x = 2.
    const qreal x = isRightToLeft() ? focusMargin : width() - focusMargin - track.width();
    return {QPointF(x, (height() - track.height()) / 2), track};
}

bool EmberSwitch::hitButton(const QPoint& pos) const
{
    // The whole rectangle is the hit area, so a click on the label flips the switch too.
    return rect().contains(pos);
}

void EmberSwitch::tick()
{
    // Cancelling first keeps at most one frame pending.
    frame_->cancel();
    const Ms now = clock_.monotonicMs();
    position_ = spring_.value(now);
    if (spring_.settled(now)) {
        // Once settled, the remaining residue is dropped so position_ lands exactly on the target,
        // 0 or 1.
        spring_.jump(spring_.target());
        position_ = spring_.target();
    } else if (isVisible()) {
        frame_->start(frameMs, [this] { tick(); });
    }
    update();
}

void EmberSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!text().isEmpty()) {
        painter.setPen(isEnabled() ? Theme::text() : Theme::muted());
        QRectF label = rect();
        // Reserves 30 + 2 + 8 = 40 on the trailing side for the track; the label takes the rest.
        const qreal trackWidth = EmberSwitchStyle::trackSize.width() + focusMargin + labelGap;
        if (isRightToLeft())
            label.setLeft(trackWidth);
        else
            label.setRight(width() - trackWidth);
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeading, text());
    }
    // When disabled, the track and knob are drawn at half opacity; the label already uses the
    // muted colour.
    if (!isEnabled())
        painter.setOpacity(0.5);
    EmberSwitchStyle::paint(painter, trackRect(), isChecked(), position_, isRightToLeft());
    // Keyboard users need to see where they are.
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        // The ring is drawn at full opacity even when disabled, 1.5 outside the track.
        painter.setOpacity(1.0);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF ring = trackRect().adjusted(-1.5, -1.5, 1.5, 1.5);
        painter.setPen(QPen(Theme::emberHi(), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

void EmberSwitch::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // No animation runs unseen: finish it now.
    frame_->cancel();
    // Ending at the checked state means a later show does not replay the motion.
    spring_.jump(isChecked() ? 1.0 : 0.0);
    position_ = spring_.target();
}

void EmberSwitch::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    // Syncs position_ with the spring, repaints, and restarts frames if motion remains.
    tick();
}

} // namespace ferrovel
