#pragma once

#include "core/TerminalInfo.h"

#include <functional>
#include <optional>
#include <sys/types.h>

// Where the agent runs, for the board to bring its terminal to the front: the agent's own process (the
// hook's parents are a `sh -c` wrapper and then the agent) and what the terminal left in the environment
// that the agent passes down to its hooks.
namespace ferrovel::TerminalPlace {

// Reads one environment variable; null when unset.
using Environment = std::function<const char*(const char*)>;

// The agent's process: $CLAUDE_PID when it is one of this process's ancestors, else the nearest ancestor
// that is not a `sh -c` wrapper. Nothing when /proc tells nothing.
std::optional<std::int64_t> agentPid(const Environment& env, pid_t self);

// The place for the agent's start line: the pid and whatever of $WINDOWID, $TMUX/$TMUX_PANE and
// $TERM_PROGRAM holds a sane value; nothing when there is nothing at all.
std::optional<TerminalInfo> gather(const Environment& env, std::optional<std::int64_t> pid);

} // namespace ferrovel::TerminalPlace
