#pragma once

class QWidget;

namespace ferrovel {

// Qt leaves popup windows out of the application's accessible children, so a screen reader walking the
// tree from the application never finds a card opened from the tray. Once installed, the application's
// accessible children also list every visible popup marked with markAccessiblePopupWindow, read as a window
// of its own. Install right after the QApplication is made, before anything asks for its interface.
void installAccessibleWindows();

// Marks a popup as a window a screen reader reads (its window title is its name), not a transient menu.
void markAccessiblePopupWindow(QWidget* popup);

} // namespace ferrovel
