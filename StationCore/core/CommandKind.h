#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrovel {

enum class CommandKind { build, test, command };

std::string_view rawValue(CommandKind kind);
std::optional<CommandKind> commandKindFromRaw(std::string_view raw);

// The kind a command line suggests: test words win over build words; matching is by substring on the
// lower-cased line.
CommandKind inferCommandKind(const std::optional<std::string>& cmd);

} // namespace ferrovel
