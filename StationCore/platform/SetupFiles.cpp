/*
 * Reads the setup file under a size cap and hands its text, or nothing when it cannot be read, to
 * state(); writes the application path with trailing slashes trimmed after making its folder.
 */
#include "platform/SetupFiles.h"

#include "platform/FileUtil.h"

namespace ferrovel::Setup {

SetupState load(const std::filesystem::path& file, std::int64_t required)
{
    const auto bytes = files::readSmallFile(file, maxSetupFileBytes);
    if (!bytes)
        return state(std::nullopt, required);
    return state(std::string_view(*bytes), required);
}

bool writeAppPath(const std::optional<std::filesystem::path>& application, const std::filesystem::path& file)
{
    if (!application || application->empty())
        return false;
    std::string path = application->string();
    // The size > 1 test keeps a lone "/" from being emptied.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    files::makeFolders(file.parent_path());
    return files::writeFileAtomically(file, path);
}

} // namespace ferrovel::Setup
