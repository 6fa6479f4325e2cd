#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Reading the fields of an agent's hook payload, and the few words the board shows from them. Every
// agent's payloads go through these, so a missing or mistyped field reads the same everywhere: as absent.
namespace ferrovel::PayloadFields {

// The string at `key` of `object`; nothing when `object` is no object or the value is no string.
std::optional<std::string> stringAt(const nlohmann::json& object, std::string_view key);
std::string stringOr(const nlohmann::json& object, std::string_view key);
// The value at `key`, or an empty object: read in place, since a copy would walk all of it, however deep.
const nlohmann::json& objectAt(const nlohmann::json& object, std::string_view key);
bool boolAt(const nlohmann::json& object, std::string_view key);

std::string_view trimmed(std::string_view s);
// The last component of a path, for "Editing main.cpp" rather than a long absolute path.
std::string baseName(std::string_view path);
std::string firstLine(std::string_view s);
// Cuts at a character boundary (UTF-8 continuation bytes are never split) and marks the cut.
std::string shortened(std::string s, std::size_t maxBytes = 80);

// Background work still runs when any entry of `background_tasks` has a status that is not a finished one.
bool backgroundWorkRunning(const nlohmann::json& payload);
// The turn's last assistant message (`last_assistant_message`) ends with a question mark.
bool endsWithQuestion(const nlohmann::json& payload);

} // namespace ferrovel::PayloadFields
