#pragma once

#include "terminal/TerminalRaiser.h"

namespace ferrovel {

// Raises a terminal on KDE Plasma under Wayland, where no client may activate another's window itself:
// KWin runs a tiny script of ours through its scripting interface on the session bus, which activates
// the window of the nearest process in the chain. Plasma 5 and 6 name the window list differently; the
// script asks for whichever exists.
class KWinActivator final : public WindowActivator
{
public:
    static bool isAvailable();
    RaiseOutcome activate(std::optional<std::int64_t> window, const std::vector<std::int64_t>& pids) override;
};

} // namespace ferrovel
