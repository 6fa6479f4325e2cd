#pragma once

#include <QWidget>

class QLabel;

namespace ferrovel {

class SmallButton;

// The card's one setup warning: amber text on a warm banner, with a small button when the user can act
// from here. Which warning shows is the card's decision; this only draws it.
class SetupWarning : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padX = 12;
    static constexpr int padY = 8;
    static constexpr qreal radius = 9.0;

    explicit SetupWarning(QWidget* parent = nullptr);

    // Shows text and, when buttonText is not empty, the button with that text.
    void present(const QString& text, const QString& buttonText);
    QString text() const;
    SmallButton& button() const { return *button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
    SmallButton* button_;
};

} // namespace ferrovel
