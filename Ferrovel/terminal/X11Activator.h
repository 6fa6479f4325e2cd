#pragma once

#include "terminal/TerminalRaiser.h"

#include <string>

struct xcb_connection_t;

namespace ferrovel {

// Raises a terminal on an X11 display. With a window manager that follows EWMH it asks the manager through
// _NET_ACTIVE_WINDOW, as a direct user action with the server's current time (managers refuse or merely
// flash a request without a real timestamp); without one it maps, raises and focuses the window itself.
class X11Activator final : public WindowActivator
{
public:
    // display: as for XOpenDisplay; empty means $DISPLAY.
    explicit X11Activator(std::string display = {});
    ~X11Activator() override;

    bool isConnected() const { return connection_ != nullptr; }
    RaiseOutcome activate(std::optional<std::int64_t> window, const std::vector<std::int64_t>& pids) override;

private:
    xcb_connection_t* connection_ = nullptr;
};

} // namespace ferrovel
