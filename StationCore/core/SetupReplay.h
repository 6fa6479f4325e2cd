#pragma once

#include "core/Event.h"
#include "core/Time.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel {

// The "Setup complete" train: three made-up agent events for a fresh setup whose row has not been shown.
namespace SetupReplay {

inline constexpr std::string_view label = "Setup complete";
inline constexpr Ms maxAgeMs = 600'000;
// Preference key (64-bit integer) of the setup time whose row was last shown or replayed.
inline constexpr std::string_view lastKey = "setupReplayLastAt";
// The replayed agent run starts this long before the setup time and stops at it.
inline constexpr Ms runMs = 125'000;

// The id the three events share: "setup-" and the setup time in decimal.
std::string id(Ms at);

// start and resume runMs before the setup time, then stop at it.
std::vector<Event> events(Ms at);

// The setup time encoded in a setup id; nothing for any other id.
std::optional<Ms> at(std::string_view fromID);

// Replay a setup no older than maxAgeMs (a future one passes) whose time is not the one last replayed.
bool shouldReplay(std::optional<Ms> setupAt, Ms now, std::optional<Ms> lastReplayedAt);

} // namespace SetupReplay

} // namespace ferrovel
