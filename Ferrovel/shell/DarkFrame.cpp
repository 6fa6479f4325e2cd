#include "shell/DarkFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace ferrovel {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t {XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

// Puts the property on the window's X window and on every one it gets later: changing some window flags
// (floating on top) makes the platform replace the X window while the window is shown again, after the
// widget's show event, so the property follows one turn of the event loop after each show.
class Follower final : public QObject
{
public:
    Follower(QWidget* window, xcb_connection_t* connection)
        : QObject(window)
        , window_(window)
        , connection_(connection)
        , variant_(atom(connection, "_GTK_THEME_VARIANT"))
        , utf8_(atom(connection, "UTF8_STRING"))
    {
        window->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange)
            apply();
        else if (event->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, &Follower::apply, Qt::QueuedConnection);
        return false;
    }

private:
    void apply()
    {
        const QWindow* handle = window_ ? window_->windowHandle() : nullptr;
        if (!handle || !handle->handle() || variant_ == XCB_ATOM_NONE || utf8_ == XCB_ATOM_NONE)
            return;
        static constexpr char dark[] = "dark";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(handle->winId()),
            variant_, utf8_, 8, sizeof dark - 1, dark);
        xcb_flush(connection_);
    }

    QPointer<QWidget> window_;
    xcb_connection_t* connection_;
    xcb_atom_t variant_;
    xcb_atom_t utf8_;
};

} // namespace

void askForDarkFrame(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
        new Follower(window, connection);
}

} // namespace ferrovel
