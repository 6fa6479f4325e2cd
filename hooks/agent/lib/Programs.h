#pragma once

#include <optional>
#include <string>
#include <string_view>

// Finding an agent's program and asking it its version, for the setup: never on the hook's own path.
namespace ferrovel::Programs {

// The executable file `name` in the folders of `path` (a $PATH value), or nothing.
std::optional<std::string> find(std::string_view name, std::string_view path);

// The first line `program --version` prints within `timeoutMs`, with no input; nothing when it prints
// nothing in time (it is then stopped).
std::optional<std::string> versionLine(const std::string& program, int timeoutMs);

} // namespace ferrovel::Programs
