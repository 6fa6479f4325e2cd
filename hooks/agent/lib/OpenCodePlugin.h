#pragma once

#include <optional>
#include <string>
#include <string_view>

// The OpenCode plugin setup installs: one JavaScript file in OpenCode's plugin folder that hands each
// session event to ferrovel-hook (OpenCodeHook.h says what it sends). The file is ours alone, so
// installing writes it whole and uninstalling removes it, but only while it is exactly what we wrote.
namespace ferrovel::OpenCodePlugin {

// The file's name in the plugin folder.
constexpr std::string_view fileName = "ferrovel.js";

// The plugin's text for the hook program at `binaryPath`.
std::string text(const std::string& binaryPath);

// The hook program path a plugin file names, when the file is exactly the text() for a program of our
// name; nothing for any other file (one the user edited, or theirs).
std::optional<std::string> ourBinary(std::string_view contents);

} // namespace ferrovel::OpenCodePlugin
