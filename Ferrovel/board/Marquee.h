#pragma once

#include "core/Clock.h"
#include "widgets/FrameGrid.h"

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>

namespace ferrovel {

// The ticker's endless line of orange text. A new text is laid out once into a cached picture of two
// copies of (text + six spaces), glow included, at the screen's pixel ratio; the picture then slides left
// at 60 points a second and jumps back by one copy, which looks seamless. Only the marquee's own rectangle
// is repainted, from a frame timer that runs only while it is visible, has text and animations are on.
// Setting the same text again leaves the scroll where it is.
//
// It steps 30 times a second, 2 points a step, on the shared frame grid: the speed is the same, the steps
// are as even as at 60 and read like the column steps of a real LED sign, and the strip then repaints in
// the frames the tiles and the blink use (they draw at most 30 a second) instead of adding 30 of its own.
// A frame's fixed cost of waking up and flushing to the display dwarfs the painting of the strip.
class Marquee : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal pointsPerSecond = 60;
    static constexpr int framesPerStep = 2;
    static constexpr Ms frameMs = 1000 * framesPerStep / FrameGrid::perSecond;
    static constexpr int viewHeight = 28;
    static constexpr int lineHeight = 22;
    // How far in from each end the text fades into the strip.
    static constexpr qreal fadeWidth = 24;
    static const QColor& textColour();
    static const QColor& glowColour();

    explicit Marquee(Clock& clock, QWidget* parent = nullptr);
    ~Marquee() override;

    void setText(const QString& text);
    QString text() const { return current_; }
    // Width of one copy of the text and its gap, rounded up to a whole point.
    int unitWidth() const;
    // When the running scroll began (monotonic milliseconds); absent without text.
    std::optional<Ms> scrollStart() const { return start_; }
    // How far the line has moved left at the clock's current instant, in points, in [0, unitWidth).
    qreal offset() const;
    bool isScrolling() const;
    // How many times the cached picture has been laid out.
    int layouts() const { return layouts_; }
    const QPixmap& picture() const { return picture_; }

    // The distance moved elapsedMs into a scroll of a unit this wide.
    static qreal offsetAt(Ms elapsedMs, int unitWidth);
    static QFont font();

    QSize sizeHint() const override { return {0, minimumHeight()}; }
    QSize minimumSizeHint() const override { return {0, minimumHeight()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layOut(qreal dpr);
    // One copy of the text and its gap.
    QString unit() const;
    void scheduleFrame();

    Clock& clock_;
    QString current_;
    mutable std::optional<int> unitWidth_;
    std::optional<Ms> start_;
    QPixmap picture_;
    qreal pictureDpr_ = 0;
    int layouts_ = 0;
    std::unique_ptr<Timer> frame_;
};

} // namespace ferrovel
