/*
 * Builds one key-to-text map from the compiled-in build values, and reads the version and revision
 * out of any such map, tidying the revision for display.
 */
#include "core/BuildInfo.h"

#include "core/BuildValues.h"

namespace ferrovel::BuildInfo {

const Dictionary& mainInfo()
{
    // A function-local static, so the map is built once, on the first call.
    static const Dictionary info {
        {std::string(versionKey), BuildValues::version},
        {std::string(commitKey), BuildValues::commit},
    };
    return info;
}

std::string version(const Dictionary& info)
{
    const auto it = info.find(versionKey);
    return it == info.end() ? "?" : it->second;
}

std::optional<std::string> commit(const Dictionary& info)
{
    const auto it = info.find(commitKey);
    if (it == info.end() || it->second.empty() || it->second == "unknown")
        return std::nullopt;
    return it->second;
}

std::optional<std::string> buildText(const std::optional<std::string>& commit)
{
    constexpr std::string_view dirty = "-dirty";
    if (!commit)
        return std::nullopt;
    // For example "abc1234-dirty" becomes "abc1234 + changes"; a revision without the suffix comes
    // back as it is.
    if (commit->ends_with(dirty))
        return commit->substr(0, commit->size() - dirty.size()) + " + changes";
    return commit;
}

} // namespace ferrovel::BuildInfo
