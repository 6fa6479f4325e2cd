#pragma once

#include "core/Clock.h"

#include <QWidget>

class QLabel;

namespace ferrovel {

class EmberSwitch;

// A settings line led by a switch: the switch, its title, and optionally a status word at the trailing
// end (the board's word for what the switch controls). A click on the title flips the switch too.
class SwitchRow : public QWidget
{
    Q_OBJECT

public:
    SwitchRow(const QString& title, const QString& statusWord, int spacing, Clock& clock,
        QWidget* parent = nullptr);

    EmberSwitch& toggle() const { return *switch_; }
    QLabel& titleLabel() const { return *title_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    EmberSwitch* switch_;
    QLabel* title_;
};

} // namespace ferrovel
