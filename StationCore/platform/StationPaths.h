#pragma once

#include <filesystem>
#include <optional>

namespace ferrovel::StationPaths {

// Every file location of the system. Nothing here creates a folder or checks that anything exists; the
// users of each location do that. Derived locations are computed on every call, so a change of the shared
// folder takes effect for the next caller on any thread.

// The home folder recorded for the user in the user database; the process's $HOME only when there is none.
// This is the one rule that places the shared folder, and ferrovel-hook and the setup script follow it
// too: the folder belongs to the account, not to the environment a process happens to run in. A sandbox,
// `sudo -E` or a script may point $HOME elsewhere, and a writer that followed it would write where the app
// never looks, or leave files of another account in the user's folder.
std::filesystem::path realHome();
// Points realHome, and with it the default shared folder, at another folder for the rest of the process's
// life: a demonstration runs on a temporary home and must not see the user's.
void setRealHome(const std::filesystem::path& home);

// ~/.ferrovel in the real home, whatever the override says.
std::filesystem::path defaultSharedDir();
// The folder the user connected, when one was set during this process's life; defaultSharedDir() otherwise.
std::filesystem::path sharedDir();
// Points the shared folder at another folder for the rest of the process's life.
void setSharedDir(const std::filesystem::path& folder);

std::filesystem::path eventsFile();
std::filesystem::path setupFile();
std::filesystem::path appPathFile();

// $XDG_DATA_HOME/Ferrovel, or ~/.local/share/Ferrovel when $XDG_DATA_HOME is unset or not absolute.
std::filesystem::path supportDir();
std::filesystem::path logFile();
std::filesystem::path userClipsDir();

// The running executable's absolute path; empty when the system cannot tell.
std::filesystem::path applicationPath();
// share/ferrovel beside the executable's bin folder (the build tree is laid out the same way); nothing
// when that folder does not exist.
std::optional<std::filesystem::path> resourcesDir();
std::optional<std::filesystem::path> bundledClipsDir();

// Name of the marker that only `cmake --install` puts into the resources folder.
inline constexpr const char* installedMarkerName = "installed";
// The executable's path when it runs from an installation (its resources folder holds the marker);
// nothing when it runs from a build tree or without resources.
std::optional<std::filesystem::path> installedApplication();

} // namespace ferrovel::StationPaths
