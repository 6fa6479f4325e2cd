#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace ferrovel {

// Qt leaves popup windows out of the application's accessible children, so a screen reader walking the
// tree from the application never finds a card opened from the tray. Once installed, the application's
// accessible children also list every visible popup marked with markAccessiblePopupWindow, read as a window
// of its own. Install right after the QApplication is made, before anything asks for its interface.
void installAccessibleWindows();

// Marks a popup as a window a screen reader reads (its window title is its name), not a transient menu.
void markAccessiblePopupWindow(QWidget* popup);

// A notice for assistive technology alone: nothing is drawn. While it shows, it is a notification among the
// application's accessible children, and each show sends the "showing" change that screen readers speak
// from any application, whichever window has the focus, and with every window of ours hidden. Qt before
// 6.8 has no announcement event; this is the toolkit's nearest polite announcement on this desktop.
// Needs installAccessibleWindows. Main thread.
class AccessibleNotice final : public QObject
{
    Q_OBJECT

public:
    explicit AccessibleNotice(QObject* parent = nullptr);
    ~AccessibleNotice() override;

    // Shows the notice with this text (its name) and detail (its description); a notice already showing
    // is shown again with the new words, and read again.
    void show(const QString& text, const QString& detail);
    void hide();

    bool isShowing() const { return showing_; }
    QString text() const { return text_; }
    QString detail() const { return detail_; }

private:
    QString text_;
    QString detail_;
    bool showing_ = false;
};

} // namespace ferrovel
