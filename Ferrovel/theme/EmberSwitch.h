#pragma once

#include "core/Clock.h"
#include "theme/Spring.h"

#include <QAbstractButton>

#include <memory>

namespace ferrovel {

// An on/off switch in the ember look. The whole widget is one button: a click (or Space) flips it. Its
// text is shown on the leading side and is its accessible name; assistive technology sees a checkable
// button with its state. The knob springs to its new end; the animation runs only while visible.
class EmberSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr Ms frameMs = 16;
    static constexpr int labelGap = 8;

    EmberSwitch(const QString& text, Clock& clock, QWidget* parent = nullptr);
    ~EmberSwitch() override;

    // The knob's position as last drawn: 0 off, 1 on.
    qreal knobPosition() const { return position_; }
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void tick();
    QRectF trackRect() const;
    // Room for the focus ring around the track.
    static constexpr int focusMargin = 2;

    Clock& clock_;
    Spring spring_;
    qreal position_ = 0.0;
    std::unique_ptr<Timer> frame_;
};

} // namespace ferrovel
