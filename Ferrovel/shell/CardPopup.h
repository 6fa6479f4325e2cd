#pragma once

#include "shell/Views.h"

#include <QWidget>

namespace ferrovel {

class AppActions;
struct AppParts;

// The card's window: a frameless popup holding a new menu card. It closes on Escape (which goes nowhere
// else), on a click outside it, and whenever one of the card's actions is taken; it deletes itself on close.
class CardPopup final : public QWidget
{
    Q_OBJECT

public:
    // The card's lines show and trigger actions; goToTerminal runs when a row is clicked.
    CardPopup(const AppParts& parts, const AppActions& actions, GoToTerminal goToTerminal);

    // Shows the card at the anchor (see placeCard), on the screen that holds it.
    void popUp(std::optional<QRect> anchor);

signals:
    // The card closed; outsideClick says whether a click elsewhere closed it.
    void closedByUser(bool outsideClick);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool outsideClick_ = false;
};

} // namespace ferrovel
