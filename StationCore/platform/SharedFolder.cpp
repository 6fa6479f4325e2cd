#include "platform/SharedFolder.h"

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ferrovel::SharedFolder {

namespace {

// Symbolic links resolved where the path exists, the rest made lexically normal, no trailing slash.
std::string normalised(const fs::path& path)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error)
        resolved = path;
    std::string text = resolved.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

struct Resolved
{
    fs::path folder;
    bool stale = false;
};

std::optional<std::string> makeBookmark(const fs::path& folder)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error);
    if (error || absolute.empty())
        return std::nullopt;
    return normalised(absolute);
}

// A bookmark that is no absolute path (or holds a NUL, which no path can) does not resolve. One that
// still names the folder but not in its plain form (a symbolic link, "..", a trailing slash) is stale.
std::optional<Resolved> resolveBookmark(const std::string& bytes)
{
    if (bytes.empty() || bytes.front() != '/' || bytes.find('\0') != std::string::npos)
        return std::nullopt;
    const std::string plain = normalised(bytes);
    return Resolved {fs::path(plain), plain != bytes};
}

// Inside a sandbox only what the sandbox exposes can be reached; outside, access is never refused here.
bool startAccessing(const fs::path& folder)
{
    return !isSandboxed() || ::access(folder.c_str(), F_OK) == 0;
}

bool isReadable(const fs::path& folder)
{
    return ::access(folder.c_str(), R_OK | X_OK) == 0;
}

} // namespace

std::string_view description(Failure failure)
{
    switch (failure) {
    case Failure::wrongFolder:
        return "Choose the folder .ferrovel in your home folder.";
    case Failure::noAccess:
        return "No access to the folder.";
    }
    return {};
}

std::string Connection::message() const
{
    if (failure)
        return std::string(description(*failure));
    return systemError;
}

bool isSandboxed()
{
    return std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr || std::getenv("FLATPAK_ID") != nullptr;
}

bool isValid(const fs::path& folder, const fs::path& home)
{
    if (folder.empty() || home.empty())
        return false;
    return normalised(folder) == normalised(home / ".ferrovel");
}

Connection connect(const fs::path& folder, Preferences& defaults, const fs::path& home)
{
    if (!isValid(folder, home))
        return {std::nullopt, Failure::wrongFolder, {}};
    const auto bookmark = makeBookmark(folder);
    if (!bookmark)
        return {std::nullopt, std::nullopt, "The folder's location cannot be stored."};
    defaults.writeData(bookmarkKey, *bookmark);
    if (!startAccessing(folder) && isSandboxed())
        return {std::nullopt, Failure::noAccess, {}};
    const fs::path chosen(*bookmark);
    StationPaths::setSharedDir(chosen);
    return {chosen, std::nullopt, {}};
}

Status resolve(Preferences& defaults, const fs::path& home)
{
    if (!isSandboxed()) {
        StationPaths::setSharedDir(home / ".ferrovel");
        return Status::connected(StationPaths::sharedDir());
    }
    const auto stored = defaults.readData(bookmarkKey);
    if (!stored)
        return Status::notConnected();
    const auto resolved = resolveBookmark(*stored);
    if (!resolved)
        return Status::failed("The saved folder link does not work.");
    if (!isValid(resolved->folder, home))
        return Status::failed("The saved folder is not ~/.ferrovel.");
    if (!startAccessing(resolved->folder))
        return Status::failed("No access to the folder.");
    if (resolved->stale) {
        if (const auto fresh = makeBookmark(resolved->folder))
            defaults.writeData(bookmarkKey, *fresh);
    }
    if (!isReadable(resolved->folder))
        return Status::failed("The folder is not readable.");
    StationPaths::setSharedDir(resolved->folder);
    return Status::connected(resolved->folder);
}

} // namespace ferrovel::SharedFolder
