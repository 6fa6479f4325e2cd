#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Selecting a train's tmux pane on the server it runs on. The socket and pane come from an event line, so
// both are checked before tmux sees them: the socket must be a socket of the user's own, the pane "%N",
// and tmux gets them as separate arguments, never through a shell.
namespace ferrovel::TmuxPane {

// The server socket named by a $TMUX value ("<socket path>,<server pid>,<session>"), when it is an
// absolute path to a socket owned by the user.
std::optional<std::string> socketOf(const std::string& tmuxVariable);

struct Selection
{
    bool selected = false;
    std::string why; // when not selected
    // The process of the tmux client that now shows the pane: its terminal is the window to raise.
    std::optional<std::int64_t> clientPid;
};

// Makes the pane the active pane of its window and that window the current one of its session, and puts
// the session on a client when no client shows it.
Selection select(const std::string& socket, const std::string& pane);

} // namespace ferrovel::TmuxPane
