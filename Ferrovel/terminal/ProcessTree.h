#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The user's own processes as /proc shows them. Pids come from event lines, so every answer is checked
// against the live system: a pid that is gone, or another user's, is treated as unknown.
namespace ferrovel::ProcessTree {

// Whether the process exists and belongs to the user running Ferrovel.
bool isOwn(std::int64_t pid);
// The parent of an own process; nothing for pid 1, a process that is gone, or another user's.
std::optional<std::int64_t> parentOf(std::int64_t pid);
// When an own process started, in clock ticks after boot (the 22nd field of /proc/PID/stat); nothing for a
// process that is gone or another user's.
std::optional<std::uint64_t> startTimeOf(std::int64_t pid);
// pid itself, then its parent, grandparent… while they are the user's own (at most 64 steps).
std::vector<std::int64_t> selfAndAncestors(std::int64_t pid);

} // namespace ferrovel::ProcessTree
