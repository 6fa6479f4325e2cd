#pragma once

#include "core/TerminalInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrovel {

// What bringing a terminal to the front came to; why, in a sentence for the row's tooltip, when it did not.
struct RaiseOutcome
{
    bool raised = false;
    std::string why;

    static RaiseOutcome done() { return {true, {}}; }
    static RaiseOutcome failed(std::string why) { return {false, std::move(why)}; }
};

// Brings a top-level window to the front on one kind of desktop. `window` is a window id the terminal
// named, to be trusted only when it belongs to one of `pids`; otherwise the window of the nearest of
// `pids` (a process and its ancestors, nearest first) is raised.
class WindowActivator
{
public:
    virtual ~WindowActivator() = default;
    virtual RaiseOutcome activate(std::optional<std::int64_t> window, const std::vector<std::int64_t>& pids)
        = 0;
};

// Takes the user to the terminal (and tmux pane) where a train runs: selects the pane on the right tmux
// server, then raises the terminal window that shows it. Where the desktop offers no way to raise another
// application's window, nothing is done and `unavailable` says why.
class TerminalRaiser
{
public:
    // activator may be null: this desktop cannot raise windows.
    TerminalRaiser(std::unique_ptr<WindowActivator> activator, std::string unavailableWhy = {});
    ~TerminalRaiser();

    // The raiser that fits the running desktop: X11, KWin on Wayland, or none.
    static std::unique_ptr<TerminalRaiser> forDesktop();

    // Why nothing can be raised on this desktop at all; absent where raising is possible.
    std::optional<std::string> unavailable() const;
    RaiseOutcome raise(const std::optional<TerminalInfo>& where);

private:
    std::unique_ptr<WindowActivator> activator_;
    std::string unavailableWhy_;
};

} // namespace ferrovel
