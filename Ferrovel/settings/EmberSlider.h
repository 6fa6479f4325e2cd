#pragma once

#include <QAbstractSlider>

namespace ferrovel {

// A horizontal slider in the ember look: a thin track filled with ember up to a white knob. Clicking
// anywhere on the track moves the knob there; the keys and the wheel work as on any slider.
class EmberSlider : public QAbstractSlider
{
    Q_OBJECT

public:
    static constexpr qreal trackHeight = 4.0;
    static constexpr qreal knobDiameter = 16.0;

    explicit EmberSlider(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The run of the knob's centre, from the minimum's end to the maximum's.
    qreal trackStart() const;
    qreal trackLength() const;
    int valueAt(qreal x) const;
    qreal fraction() const;
};

} // namespace ferrovel
