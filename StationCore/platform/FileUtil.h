#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct inotify_event;

// Small POSIX file helpers shared by the platform adapters. None of them throws.
namespace ferrovel::files {

// Creates folder and its missing parents, each new one 0700. True when the folder exists afterwards.
bool makeFolders(const std::filesystem::path& folder);

// Writes every byte, retrying short writes and interruptions. False on the first real error.
bool writeAll(int fd, std::string_view bytes);

// Reads a whole regular file of at most maxBytes. Nothing when the path is missing, not a regular file
// (a FIFO is never opened for reading, so it cannot block), unreadable or larger than maxBytes.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces file's content atomically: a 0600 temporary file in the same folder, flushed, then renamed
// over the target. False (and no temporary file left behind) on any failure.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Reads everything queued on a non-blocking inotify descriptor and hands each event to onEvent, in order,
// until the queue is empty or reading fails.
void drainInotify(int fd, const std::function<void(const inotify_event&)>& onEvent);

} // namespace ferrovel::files
