#pragma once

#include "core/Setup.h"
#include "core/SetupState.h"

#include <cstdint>
#include <filesystem>
#include <optional>

// The file half of the setup contract: reading the setup file the script writes, and writing the
// application-path file the script and the hooks read.
namespace ferrovel::Setup {

// A setup file is a few dozen bytes; anything larger than this is not one and reads as missing, so that a
// stray huge file cannot stall the main thread.
inline constexpr std::size_t maxSetupFileBytes = 1 << 20;

// Reads the whole file and judges it as state() does. A file that is missing, unreadable, not a regular
// file (a FIFO is never opened for reading) or too large is missing.
SetupState load(const std::filesystem::path& file, std::int64_t required = requiredVersion);

// Writes application (the installed executable's absolute path, see StationPaths::installedApplication)
// into file as UTF-8 without a trailing slash or newline: atomically, 0600, its folder made 0700 when
// missing. Without an installation (nothing given) it writes nothing. True when the file was written.
bool writeAppPath(const std::optional<std::filesystem::path>& application, const std::filesystem::path& file);

} // namespace ferrovel::Setup
