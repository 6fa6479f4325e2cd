/*
 * Checks only that a regular file sits at marker; any filesystem error reads as false.
 */
#include "settings/StoreBuild.h"

namespace ferrovel::StoreBuild {

bool isStoreBuild(const std::filesystem::path& marker)
{
    std::error_code error;
    return std::filesystem::is_regular_file(marker, error);
}

} // namespace ferrovel::StoreBuild
