/*
 * Makes a fresh, uniquely named directory under the system temp path, throwing if mkdtemp fails,
 * and deletes it with all its contents on destruction.
 */
#include "TempDir.h"

#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace ferrovel::testing {

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "ferrovel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Folders left without permission by a test must not stop the clean-up.
    for (auto it
         = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        ::chmod(it->path().c_str(), 0700);
    // Errors are swallowed, so the destructor never throws, even if some entries remain.
    fs::remove_all(path_, ignored);
}

} // namespace ferrovel::testing
