#include "tiles/LayerBlink.h"

#include "widgets/Motion.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

namespace ferrovel {

LayerBlink::LayerBlink(Clock& clock, QWidget* parent)
    : QWidget(parent)
    , clock_(clock)
    , frame_(clock_.makeTimer())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

LayerBlink::~LayerBlink() = default;

void LayerBlink::setContent(QWidget* content)
{
    if (content == content_)
        return;
    delete content_.data();
    content_ = content;
    effect_ = nullptr;
    if (!content_)
        return;
    layout()->addWidget(content_);
    // The effect belongs to the content and goes with it.
    effect_ = new QGraphicsOpacityEffect(content_);
    effect_->setOpacity(1.0);
    effect_->setEnabled(isActive());
    content_->setGraphicsEffect(effect_);
    tick();
}

void LayerBlink::setActive(bool active)
{
    if (active == isActive())
        return;
    if (active)
        blinkStart_ = clock_.monotonicMs();
    else
        blinkStart_.reset();
    tick();
}

qreal LayerBlink::opacity() const
{
    return effect_ && effect_->isEnabled() ? effect_->opacity() : 1.0;
}

qreal LayerBlink::opacityAt(Ms elapsedMs)
{
    // The same curve as the usual ease-in-ease-out timing function.
    static const QEasingCurve easing = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return curve;
    }();
    if (elapsedMs < 0)
        return 1.0;
    const Ms phase = elapsedMs % (2 * halfCycleMs);
    const qreal progress
        = phase < halfCycleMs ? qreal(phase) / halfCycleMs : qreal(2 * halfCycleMs - phase) / halfCycleMs;
    return 1.0 + (lowOpacity - 1.0) * easing.valueForProgress(progress);
}

void LayerBlink::tick()
{
    frame_->cancel();
    if (!effect_)
        return;
    // Without animations the content stays still and fully opaque; the row's colours still mark it.
    if (!blinkStart_ || !animationsEnabled(this)) {
        effect_->setOpacity(1.0);
        effect_->setEnabled(false);
        return;
    }
    effect_->setEnabled(true);
    effect_->setOpacity(opacityAt(clock_.monotonicMs() - *blinkStart_));
    if (isVisible())
        frame_->start(frameMs, [this] { tick(); });
}

void LayerBlink::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tick();
}

void LayerBlink::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    frame_->cancel();
}

} // namespace ferrovel
