#pragma once

#include "core/Preferences.h"
#include "platform/StationPaths.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Access to the shared folder (~/.ferrovel), where the hooks write. Outside a sandbox the folder is used
// directly. Inside one (Flatpak, or any process given APP_SANDBOX_CONTAINER_ID) it counts only once the user
// has chosen it: the choice is kept as a bookmark in the preferences and checked again at every launch. On
// Linux a bookmark is the folder's absolute path as UTF-8 bytes, and access is what the sandbox lets the
// process see. On success StationPaths' shared folder points at the folder.
namespace ferrovel::SharedFolder {

enum class Failure { wrongFolder, noAccess };
std::string_view description(Failure failure);

struct Status
{
    enum class Kind { connected, failed, notConnected };

    Kind kind = Kind::notConnected;
    std::filesystem::path folder; // connected
    std::string reason; // failed: the text shown to the user

    static Status connected(std::filesystem::path folder) { return {Kind::connected, std::move(folder), {}}; }
    static Status failed(std::string reason) { return {Kind::failed, {}, std::move(reason)}; }
    static Status notConnected() { return {}; }

    bool operator==(const Status&) const = default;
};

// What connect() gives: the folder, or why not (one of ours, or the system's own text when no bookmark
// could be made of the folder).
struct Connection
{
    std::optional<std::filesystem::path> folder;
    std::optional<Failure> failure;
    std::string systemError;

    bool ok() const { return folder.has_value(); }
    std::string message() const;
};

inline constexpr const char* bookmarkKey = "sharedFolderBookmark";

// APP_SANDBOX_CONTAINER_ID or FLATPAK_ID is set, to any value, even an empty one.
bool isSandboxed();

// True when folder, with symbolic links resolved and ".", ".." and a trailing slash dropped, is exactly
// home/.ferrovel treated the same way.
bool isValid(const std::filesystem::path& folder, const std::filesystem::path& home);

// Takes the folder the user chose. home is the real home; tests pass their own.
Connection connect(const std::filesystem::path& folder, Preferences& defaults,
    const std::filesystem::path& home = StationPaths::realHome());

// Decides at launch where the shared folder is and whether it may be used.
Status resolve(Preferences& defaults, const std::filesystem::path& home = StationPaths::realHome());

} // namespace ferrovel::SharedFolder
