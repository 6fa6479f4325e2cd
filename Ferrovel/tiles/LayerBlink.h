#pragma once

#include "core/Clock.h"
#include "widgets/UiClock.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace ferrovel {

// Hosts a widget and, while active, pulses its opacity from 1 to 0.4 and back (0.8 s each way, eased
// in and out, forever). Switching it on again while it blinks leaves the running blink alone; switching it
// off shows the content fully opaque. Repaints at most 30 times a second, and only while visible.
class LayerBlink : public QWidget
{
    Q_OBJECT

public:
    static constexpr Ms halfCycleMs = 800;
    static constexpr qreal lowOpacity = 0.4;
    static constexpr Ms frameMs = 34;

    explicit LayerBlink(Clock& clock = uiClock(), QWidget* parent = nullptr);
    ~LayerBlink() override;

    // Takes ownership of content, replacing (and deleting) the previous one.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    void setActive(bool active);
    bool isActive() const { return blinkStart_.has_value(); }
    // When the running blink began (monotonic milliseconds); absent while inactive.
    std::optional<Ms> blinkStart() const { return blinkStart_; }
    // The content's opacity as last applied.
    qreal opacity() const;

    // Opacity of the blink elapsedMs after it began.
    static qreal opacityAt(Ms elapsedMs);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();

    Clock& clock_;
    QPointer<QWidget> content_;
    QPointer<QGraphicsOpacityEffect> effect_;
    std::optional<Ms> blinkStart_;
    std::unique_ptr<Timer> frame_;
};

} // namespace ferrovel
