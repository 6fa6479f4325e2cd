#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ferrovel {

// Where a train runs: what a hook could tell, without a fork, about the terminal in front of it. Every
// field is optional and comes from outside, so the reader keeps only values within the bounds below;
// whoever acts on them checks them again against the live system (owner, process tree, window list).
struct TerminalInfo
{
    // The shell's process id (for an agent: the agent's).
    std::optional<std::int64_t> pid;
    // The X11 window the terminal named in $WINDOWID.
    std::optional<std::int64_t> window;
    // $TMUX: "<socket path>,<server pid>,<session>".
    std::optional<std::string> tmux;
    // $TMUX_PANE: "%" and a number.
    std::optional<std::string> pane;
    // $TERM_PROGRAM or the like: a name for the tooltip, never acted on.
    std::optional<std::string> program;
    // When the process `pid` started (clock ticks after boot), read by the reader at the line's arrival;
    // never from the line. A pid is reused once its process ends: only the same start is the same shell.
    std::optional<std::uint64_t> pidStartedAt;

    static constexpr std::int64_t maxPid = 4'194'304; // the kernel's largest pid_max
    static constexpr std::int64_t maxWindow = 0xFFFF'FFFF; // X11 ids are 32 bits
    static constexpr std::size_t maxText = 256;

    bool isEmpty() const { return !pid && !window && !tmux && !pane && !program; }
    bool operator==(const TerminalInfo&) const = default;
};

} // namespace ferrovel
