#pragma once

#include <QAbstractButton>
#include <QIcon>

namespace ferrovel {

// The ticker's replay button: a counter-clockwise arrow in a small dark box, drawn at 40 % while disabled.
// The arrow comes from the icon theme when it has one, tinted to the board's text colour, else it is drawn.
class ReplayButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ReplayButton(QWidget* parent = nullptr);

    // The opacity the button is drawn at.
    qreal drawnOpacity() const { return isEnabled() ? 1.0 : 0.4; }
    bool usesThemeIcon() const { return !themed_.isNull(); }

    QSize sizeHint() const override { return {44, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon themed_;
};

} // namespace ferrovel
