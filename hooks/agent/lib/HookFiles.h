#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ferrovel::HookFiles {

// $HOME, or the home folder in the user database when HOME is unset or empty: where the agent looks for
// its own settings.
std::string homeDir();

// The folder the hooks write into: ".ferrovel" in the home the user database records, $HOME only without
// one; the app's rule (StationPaths::realHome says why), so the hook writes where the app reads.
std::string sharedDir();

// Opens `path` (with `flags`, and `mode` for a new file) only when it is a regular file, and not through
// a symbolic link: a FIFO, a device or a folder is refused rather than waited on, and a link at the path
// could name any file of the user's. -1 with errno set otherwise.
int openRegular(const std::string& path, int flags, mode_t mode = 0);

// Appends `line` to `file` with one write(2) on an O_APPEND descriptor, creating the file (0600) and,
// when missing, its folder (0700). False when any step fails, or when `file` is not a regular file.
bool appendLine(const std::string& file, std::string_view line);

struct Input
{
    std::string bytes;
    bool truncated = false; // more than the limit arrived; the rest was read and dropped
};

// Reads `fd` to its end, keeping at most `limit` bytes. It gives up waiting after `timeoutMs` without
// an end, so a writer that never closes the pipe cannot hold the hook.
Input readAll(int fd, std::size_t limit, int timeoutMs);

// The whole file, or nothing when it cannot be read (`missing` tells a file that is not there).
std::optional<std::string> readFile(
    const std::string& path, bool* missing = nullptr, std::string* why = nullptr);

// The file that editing `path` changes: `path` itself, or the target of the symbolic link there, so that
// a linked dotfile stays linked. Nothing, with `error` set, when the link leads nowhere: a new file put
// in its place would cut the dotfile off from wherever the user keeps it.
std::optional<std::string> editTarget(const std::string& path, std::string& error);

// Where a user's file is kept as it was before an edit.
std::string backupPath(const std::string& path);

// Saves `previous` (the file's contents before the edit; absent when there was no file) as the backup,
// then puts `contents` in place atomically, or removes the file when `contents` is absent. Nothing is
// changed when the backup cannot be written.
bool replaceWithBackup(const std::string& path, const std::optional<std::string>& previous,
    const std::optional<std::string>& contents, mode_t newMode, std::string& error);

// Replaces `path` with `contents` atomically: a temporary file in the same folder, synced, then
// renamed over it. A new file gets `newMode`; an existing one keeps its mode. False with `error` set
// on failure, and the old file untouched.
bool writeAtomically(const std::string& path, std::string_view contents, mode_t newMode, std::string& error);

// Creates the folder (0700) with any missing parents.
bool makeDirs(const std::string& path);

} // namespace ferrovel::HookFiles
