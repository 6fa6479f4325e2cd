#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ferrovel {

// The version and source revision shown in the about box and the settings window.
namespace BuildInfo {

// Build values by key, as an installed program carries them.
using Dictionary = std::map<std::string, std::string, std::less<>>;

inline constexpr std::string_view versionKey = "CFBundleShortVersionString";
inline constexpr std::string_view commitKey = "FerrovelCommit";

// The values this program was built with: the project version and the revision at configure time.
const Dictionary& mainInfo();

// The short version; "?" when the dictionary has none.
std::string version(const Dictionary& info);

// The source revision; nothing when it is missing, empty or "unknown".
std::optional<std::string> commit(const Dictionary& info);

// The revision as the user sees it: a trailing "-dirty" reads " + changes".
std::optional<std::string> buildText(const std::optional<std::string>& commit);

} // namespace BuildInfo

} // namespace ferrovel
