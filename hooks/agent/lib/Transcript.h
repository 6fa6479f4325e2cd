#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrovel::Transcript {

// The session title in a transcript: the latest "ai-title" or "custom-title" record, or nothing.
std::optional<std::string> latestTitle(std::string_view transcript);

// The same for the transcript file at `path`, reading at most its last `maxBytes` bytes.
std::optional<std::string> latestTitleInFile(const std::string& path, std::size_t maxBytes = 16u << 20);

} // namespace ferrovel::Transcript
