#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel {

// Finds the audio file of a clip name. Folders are searched in order and, inside each, the extensions in
// order, so a user's clip in any format wins over a shipped one.
struct ClipLibrary
{
    static constexpr std::array<std::string_view, 5> extensions {"m4a", "wav", "aiff", "caf", "mp3"};

    std::vector<std::filesystem::path> dirs;

    std::optional<std::filesystem::path> url(std::string_view name) const;

    // The application's library: the user's clip folder, then the clips shipped with it when there are any.
    static ClipLibrary standard();
};

} // namespace ferrovel
