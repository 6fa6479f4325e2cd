/*
 * Hosts one content widget and fades it while active. setActive records the start instant and tick
 * derives the opacity from the elapsed time alone, applies it and books the next even frame of the
 * shared grid. Hiding therefore pauses the repaints but loses no phase. Painting reads opacity_
 * through opacityFor, which multiplies the opacities of all enclosing blinks. With an opaque
 * backdrop, paintEvent fills it and draws every visible flap tile of the content in one pass.
 */
#include "tiles/LayerBlink.h"

#include "tiles/FlapTile.h"
#include "widgets/FrameGrid.h"
#include "widgets/Motion.h"

#include <QEasingCurve>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ferrovel {

LayerBlink::LayerBlink(Clock& clock, QWidget* parent)
    : QWidget(parent)
    , clock_(clock)
    , frame_(clock_.makeTimer())
{
    // No margins or spacing, so the content covers the blink's whole rectangle, which the backdrop
    // fill relies on.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

LayerBlink::~LayerBlink() = default;

void LayerBlink::setContent(QWidget* content)
{
    if (content == content_)
        return;
    // content_ is a QPointer, so content already deleted elsewhere reads as null here and nothing
    // is deleted twice; passing null just clears the content.
    delete content_.data();
    content_ = content;
    if (!content_)
        return;
    layout()->addWidget(content_);
    tick();
}

void LayerBlink::setBackdrop(const QColor& colour)
{
    // Only a fully opaque colour counts; anything else becomes an invalid QColor, which means no
    // backdrop.
    const QColor plain = colour.isValid() && colour.alpha() == 255 ? colour : QColor();
    if (plain == backdrop_)
        return;
    backdrop_ = plain;
    // Opaque, it stops Qt from repainting the widgets behind it on each frame.
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop_.isValid());
    update();
}

void LayerBlink::paintEvent(QPaintEvent* event)
{
    if (!backdrop_.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), backdrop_);
    if (!content_)
        return;
    painter.setOpacity(opacityFor(this));
    // findChildren searches all descendants, so tiles nested in inner widgets are found too.
    for (FlapTile* tile : content_->findChildren<FlapTile*>()) {
        if (!tile->isVisible())
            continue;
        const QPoint at = tile->mapTo(this, QPoint(0, 0));
        if (event->rect().intersects(QRect(at, tile->size())))
            tile->paintFace(painter, at);
    }
}

bool LayerBlink::paintsTilesOf(const QWidget* tile)
{
    // Only the nearest enclosing blink decides; the walk starts at the parent and stops at the
    // window.
    for (const QWidget* w = tile ? tile->parentWidget() : nullptr; w && !w->isWindow();
         w = w->parentWidget()) {
        if (const auto* blink = qobject_cast<const LayerBlink*>(w))
            return blink->backdrop_.isValid();
    }
    return false;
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
    // For example, 800 ms in gives progress 1 and opacity 0.4; 1600 ms wraps to phase 0 and
    // opacity 1.
    const Ms phase = elapsedMs % (2 * halfCycleMs);
    const qreal progress
        = phase < halfCycleMs ? qreal(phase) / halfCycleMs : qreal(2 * halfCycleMs - phase) / halfCycleMs;
    return 1.0 + (lowOpacity - 1.0) * easing.valueForProgress(progress);
}

qreal LayerBlink::opacityFor(const QWidget* widget)
{
    qreal opacity = 1.0;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (const auto* blink = qobject_cast<const LayerBlink*>(w))
            opacity *= blink->opacity_;
    }
    return opacity;
}

void LayerBlink::apply(qreal opacity)
{
    // The raster painter blends at whole 256ths of opacity: a smaller change would repaint the same pixels.
    const bool visibleStep = std::lround(opacity * 256) != std::lround(opacity_ * 256);
    // For example, 0.700 and 0.701 both round to 179, so moving between them repaints nothing.
    opacity_ = opacity;
    if (visibleStep)
        update();
}

void LayerBlink::tick()
{
    frame_->cancel();
    // Without animations the content stays still and fully opaque; the row's colours still mark it.
    if (!content_ || !blinkStart_ || !animationsEnabled(this)) {
        apply(1.0);
        return;
    }
    const Ms now = clock_.monotonicMs();
    apply(opacityAt(now - *blinkStart_));
    // Only while visible; showEvent ticks again. At now 1000 the next even frame is frame 62 at
    // 1034 ms, so the timer waits 34 ms.
    if (isVisible())
        frame_->start(FrameGrid::after(now, framesPerStep) - now, [this] { tick(); });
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
