#pragma once

#include "core/Clock.h"
#include "widgets/FrameGrid.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace ferrovel {

// Hosts a widget and, while active, pulses its opacity from 1 to 0.4 and back (0.8 s each way, eased
// in and out, forever). Switching it on again while it blinks leaves the running blink alone; switching it
// off shows the content fully opaque. Repaints 30 times a second on the shared frame grid, only while
// visible and only when the opacity has moved by a visible step.
//
// The content paints itself at opacityFor(itself), as the tiles do: a blink frame then redraws the
// content's cached faces at the new opacity, where an opacity effect would first compose the whole content
// offscreen on every frame. The content's parts do not overlap, so the result is the same. Given the opaque
// colour it sits on (setBackdrop), it paints that itself, and a frame repaints nothing behind it; it then
// also draws the flap tiles of its content itself, with one painter instead of one per tile.
class LayerBlink : public QWidget
{
    Q_OBJECT

public:
    static constexpr Ms halfCycleMs = 800;
    static constexpr qreal lowOpacity = 0.4;
    // Every second frame of the shared grid: 30 a second.
    static constexpr int framesPerStep = 2;
    static constexpr Ms frameMs = 1000 * framesPerStep / FrameGrid::perSecond;

    explicit LayerBlink(Clock& clock, QWidget* parent = nullptr);
    ~LayerBlink() override;

    // Takes ownership of content, replacing (and deleting) the previous one.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    void setActive(bool active);
    bool isActive() const { return blinkStart_.has_value(); }
    // When the running blink began (monotonic milliseconds); absent while inactive.
    std::optional<Ms> blinkStart() const { return blinkStart_; }
    // The content's opacity as last applied.
    qreal opacity() const { return opacity_; }
    // The plain colour behind the blink's whole rectangle, when it has one; an invalid or translucent colour
    // leaves the painting of what is behind to the widgets there.
    void setBackdrop(const QColor& colour);
    QColor backdrop() const { return backdrop_; }

    // Opacity of the blink elapsedMs after it began.
    static qreal opacityAt(Ms elapsedMs);
    // The opacity a widget paints at: that of the blinks it sits in, 1 outside any.
    static qreal opacityFor(const QWidget* widget);
    // Whether the blink nearest around a tile draws it: one with a backdrop paints its tiles' faces in
    // its own paint event, one painter for all of them, and the tiles skip theirs.
    static bool paintsTilesOf(const QWidget* tile);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    void apply(qreal opacity);

    Clock& clock_;
    QPointer<QWidget> content_;
    std::optional<Ms> blinkStart_;
    qreal opacity_ = 1.0;
    QColor backdrop_;
    std::unique_ptr<Timer> frame_;
};

} // namespace ferrovel
