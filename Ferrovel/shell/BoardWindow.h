#pragma once

#include <QMainWindow>

namespace ferrovel {

class AppActions;
class BoardView;
struct AppParts;

// The departure board's window: dark whatever the desktop theme, with the "Float on top" switch, a settings
// button and a menu button (Settings…, About Ferrovel, Quit) in its tool bar.
class BoardWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize {1180, 780};
    static constexpr QSize minimumBoardSize {1000, 560};

    // The tool bar and menu show the shared actions; the board view is made from parts.
    BoardWindow(const AppActions& actions, const AppParts& parts);

    // Shows it, raised and focused, wherever it was.
    void bringToFront();
    // Its board follows the display model only while the window is shown, and catches up before it is.
    void setVisible(bool visible) override;
    BoardView* board() const { return board_; }

signals:
    // The window became (true) or stopped being (false) the active window.
    void activeChanged(bool active);
    // The user closed the window (it is only hidden).
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyFloatOnTop(bool on);

    BoardView* board_ = nullptr;
    bool wasActive_ = false;
};

} // namespace ferrovel
