#include "platform/ClipLibrary.h"

#include "platform/StationPaths.h"

#include <system_error>

namespace ferrovel {

std::optional<std::filesystem::path> ClipLibrary::url(std::string_view name) const
{
    // A name is one path component; anything that could climb out of the folder is not a clip.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return std::nullopt;
    for (const auto& dir : dirs) {
        for (const auto ext : extensions) {
            std::filesystem::path candidate = dir / (std::string(name) + "." + std::string(ext));
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec))
                return candidate;
        }
    }
    return std::nullopt;
}

ClipLibrary ClipLibrary::standard()
{
    ClipLibrary library {{StationPaths::userClipsDir()}};
    if (auto shipped = StationPaths::bundledClipsDir())
        library.dirs.push_back(*shipped);
    return library;
}

} // namespace ferrovel
