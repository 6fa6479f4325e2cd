#pragma once

#include "core/SetupInfo.h"
#include "core/SetupState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel {

// The contract with the setup script: judging the setup file it writes, and the command lines that run it.
// Reading the file and writing the application-path file live with the platform code, which calls these.
namespace Setup {

inline constexpr std::int64_t requiredVersion = 2;
inline constexpr std::string_view moveHint = "Move Ferrovel to Applications, then open it again.";
// Where the script lies inside the installed resources folder.
inline constexpr std::string_view scriptPath = "setup/install.sh";

// The bytes of a setup file as a record: one JSON object holding setupVersion (integer), claude and zsh
// (booleans) and at (integer), each within 64 bits, and bash and fish (booleans) when present, and agents
// (an object from each agent's short name to "installed", "failed" or "absent") when present; other keys
// are ignored. Anything else is nothing. An agents entry that says something else is skipped.
std::optional<SetupInfo> decode(std::string_view bytes);

// The agents the setup found installed, whether their hooks went in or not, in the record's order. A
// record from before the agents entry knew only Claude Code, and always tried it.
std::vector<AgentSetup> agentsFound(const SetupInfo& info);

// The verdict on a setup file's bytes; no bytes (an unreadable file) and undecodable bytes are missing.
SetupState state(std::optional<std::string_view> bytes, std::int64_t required = requiredVersion);

// Whether the application runs from a place it must be moved out of before setup.
bool needsMove(std::string_view bundlePath);

// One single-quoted shell word that a POSIX shell passes through unchanged.
std::string shellQuote(std::string_view text);

// The line the user pastes into a terminal: the quoted path of the setup script in the installed
// resources folder, run directly.
std::string installCommand(std::string_view resourcesFolder);
std::string uninstallCommand(std::string_view resourcesFolder);

} // namespace Setup

} // namespace ferrovel
