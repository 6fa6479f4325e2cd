#pragma once

class QWidget;

namespace ferrovel {

// Asks the window manager to draw this window's title bar and frame dark, to match the content, whatever
// the desktop's theme. On X11 that is the _GTK_THEME_VARIANT property, which the GNOME, Xfce and other
// GTK-themed window managers read; elsewhere it does nothing. Call before the window is first shown.
void askForDarkFrame(QWidget* window);

} // namespace ferrovel
