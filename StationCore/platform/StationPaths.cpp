/*
 * Derives every file location from two process-wide overrides (home and shared folder), the
 * environment, the user database and the executable's own path. Each call reads these afresh, so
 * setRealHome or setSharedDir reach later calls on any thread. The home falls back from the
 * override to the user database, then an absolute $HOME, then "/".
 */
#include "platform/StationPaths.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace ferrovel::StationPaths {
namespace {

// Guards both overrides; readers copy the value under it and build paths after releasing it.
std::mutex overrideLock;
std::optional<fs::path> sharedOverride;
std::optional<fs::path> homeOverride;

std::optional<fs::path> databaseHome()
{
    // sysconf gives -1 when the system sets no limit, so 16384 bytes is the starting size then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    struct passwd entry = {};
    struct passwd* found = nullptr;
    // The buffer grows until the entry fits: some user databases (LDAP, sssd) return long records.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE
        && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // An entry with an empty home directory counts as none, so callers fall back.
    if (found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0')
        return fs::path(found->pw_dir);
    return std::nullopt;
}

// The home the process was given; the recorded one when $HOME is unset or unusable.
fs::path processHome()
{
    const char* home = std::getenv("HOME");
    // A relative or empty $HOME is ignored, the same rule as $XDG_DATA_HOME below.
    if (home != nullptr && home[0] == '/')
        return fs::path(home);
    return databaseHome().value_or(fs::path("/"));
}

bool isDirectory(const fs::path& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

fs::path realHome()
{
    {
        std::lock_guard lock(overrideLock);
        if (homeOverride)
            return *homeOverride;
    }
    // Without an override the user database wins over $HOME: $HOME=/tmp/x under sudo -E still
    // gives the account's recorded home.
    if (auto home = databaseHome())
        return *home;
    return processHome();
}

void setRealHome(const fs::path& home)
{
    std::lock_guard lock(overrideLock);
    homeOverride = home;
}

fs::path defaultSharedDir()
{
    return realHome() / ".ferrovel";
}

fs::path sharedDir()
{
    std::optional<fs::path> current;
    {
        std::lock_guard lock(overrideLock);
        current = sharedOverride;
    }
    // The copy keeps the lock short: defaultSharedDir takes the same non-recursive mutex through
    // realHome, so calling it while holding the lock would deadlock.
    return current ? *current : defaultSharedDir();
}

void setSharedDir(const fs::path& folder)
{
    std::lock_guard lock(overrideLock);
    sharedOverride = folder;
}

fs::path eventsFile()
{
    return sharedDir() / "events.ndjson";
}

fs::path setupFile()
{
    return sharedDir() / "setup.json";
}

fs::path appPathFile()
{
    return sharedDir() / "app-path";
}

fs::path supportDir()
{
    // The XDG rules: a relative $XDG_DATA_HOME is invalid and is ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return fs::path(dataHome) / "Ferrovel";
    return processHome() / ".local" / "share" / "Ferrovel";
}

fs::path logFile()
{
    return supportDir() / "ferrovel.log";
}

fs::path userClipsDir()
{
    return supportDir() / "Clips";
}

fs::path applicationPath()
{
    std::error_code error;
    // On Linux this link names the running executable; any read error gives an empty path.
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return exe;
}

std::optional<fs::path> resourcesDir()
{
    const fs::path exe = applicationPath();
    if (exe.empty())
        return std::nullopt;
    // Two levels above the executable: /opt/f/bin/ferrovel gives /opt/f/share/ferrovel.
    const fs::path resources = (exe.parent_path().parent_path() / "share" / "ferrovel").lexically_normal();
    if (!isDirectory(resources))
        return std::nullopt;
    return resources;
}

std::optional<fs::path> bundledClipsDir()
{
    if (auto resources = resourcesDir())
        return *resources / "Clips";
    return std::nullopt;
}

std::optional<fs::path> installedApplication()
{
    const auto resources = resourcesDir();
    if (!resources)
        return std::nullopt;
    struct stat st = {};
    // Only a regular file counts as the marker; a folder or missing entry gives nothing.
    if (::stat((*resources / installedMarkerName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return applicationPath();
}

} // namespace ferrovel::StationPaths
