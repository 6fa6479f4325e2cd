#pragma once

#include "core/Clock.h"

#include <QWidget>

namespace ferrovel {

class EmberSwitch;

// A menu line with a title and a switch at its trailing end. The whole line is the switch's to click;
// the switch takes the keyboard focus, and the line shows the menu's fill while it has it.
class SwitchLine : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padX = 12;
    static constexpr int padY = 6;
    static constexpr qreal radius = 9.0;

    SwitchLine(const QString& title, Clock& clock, QWidget* parent = nullptr);

    EmberSwitch& toggle() const { return *switch_; }
    QString title() const { return title_; }
    bool isLit() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString title_;
    EmberSwitch* switch_;
};

} // namespace ferrovel
