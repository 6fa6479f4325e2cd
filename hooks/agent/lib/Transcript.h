#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrovel::Transcript {

// The last `maxBytes` of the file at `path`; empty when it cannot be read or is no regular file (the
// path comes from a payload: a FIFO there must not hold the hook).
std::string tailOfFile(const std::string& path, std::size_t maxBytes);

// The session title in a transcript: the latest "ai-title" or "custom-title" record, or nothing.
std::optional<std::string> latestTitle(std::string_view transcript);

// The same for the transcript file at `path`, reading at most its last `maxBytes` bytes.
std::optional<std::string> latestTitleInFile(const std::string& path, std::size_t maxBytes = 16u << 20);

// What the assistant said last in a transcript of JSON lines, when the conversation's last record is an
// assistant message ("type": "assistant", its text in message.parts or message.content); nothing when the
// last word was the user's or a tool's.
std::optional<std::string> lastAssistantText(std::string_view transcript);
std::optional<std::string> lastAssistantTextInFile(const std::string& path, std::size_t maxBytes = 1u << 20);

} // namespace ferrovel::Transcript
