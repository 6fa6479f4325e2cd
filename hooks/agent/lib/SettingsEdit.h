#pragma once

#include "AgentAdapter.h"
#include "ClaudeSettings.h"

#include <functional>
#include <optional>
#include <string>

// Editing an agent's JSON settings file: the strict reading, the change and the text written back, shared
// by the adapters whose settings hold their hooks.
namespace ferrovel::SettingsEdit {

using Change = std::function<ClaudeSettings::Change(ClaudeSettings::Document)>;

// `current` (absent: no file, read as an empty object) with `change` applied. An invalid file is refused
// with the reason and left as it is. After an uninstall, a file that held nothing but our entries is
// removed: setup left no file of its own behind.
AgentAdapter::Edit apply(
    const std::optional<std::string>& current, bool installing, const Change& change, std::size_t events);

} // namespace ferrovel::SettingsEdit
