/*
 * Checks Setup::load and Setup::writeAppPath against real files in a temporary folder. load is fed
 * one file per kind of disk state and must return ok or outdated only for a JSON object of the
 * right shape, and missing for everything else, whether it is absent, empty, oversized, a folder
 * or a FIFO. writeAppPath must write the path without a trailing slash, with mode 0600 inside a
 * 0700 folder, and replace an existing file by renaming a new one over it; on failure it returns
 * false and leaves nothing behind. The two helpers watch the folder listing and the file's inode
 * to prove this.
 */
#include "platform/SetupFiles.h"

#include "FilesTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

// Sorted, so comparing against an expected list does not depend on the order the directory
// iterator yields.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Yields 0 when stat fails, so a missing file reads as inode 0 rather than throwing.
ino_t inode(const fs::path& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST(SetupFiles, LoadJudgesWhatIsOnDiskAndReadsAnythingElseAsMissing)
{
    TempDir dir;
    // Mirrors `current`: version 2, claude true, zsh false and the same time, with the last three
    // fields empty.
    const SetupInfo info {2, true, false, 1'700'000'000'000, {}, {}, {}};
    const std::string current = R"({"setupVersion":2,"claude":true,"zsh":false,"at":1700000000000})";
    writeFile(dir / "ok.json", current);
    writeFile(dir / "old.json", R"({"setupVersion":1,"claude":true,"zsh":false,"at":1700000000000})");
    writeFile(dir / "empty.json", "");
    writeFile(dir / "array.json", "[]");
    // Valid JSON, but padded far beyond any setup file.
    writeFile(dir / "huge.json", current + std::string(Setup::maxSetupFileBytes, ' '));
    fs::create_directory(dir / "folder.json");
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0); // no writer: a blocking read would hang

    // Each file that is not a usable setup file must read as missing rather than as an error.
    const std::vector<std::pair<const char*, SetupState>> cases = {
        {"ok.json", SetupState::ok(info)},
        {"old.json", SetupState::outdated({1, true, false, 1'700'000'000'000, {}, {}, {}})},
        {"missing.json", SetupState::missing()},
        {"empty.json", SetupState::missing()},
        {"array.json", SetupState::missing()},
        {"huge.json", SetupState::missing()},
        {"folder.json", SetupState::missing()},
        {"fifo.json", SetupState::missing()},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Setup::load(dir / name, Setup::requiredVersion), expected) << name;
    // With the required version lowered to 1, the same old file reads as ok, so "outdated" is
    // judged against the version asked for.
    EXPECT_EQ(
        Setup::load(dir / "old.json", 1), SetupState::ok({1, true, false, 1'700'000'000'000, {}, {}, {}}));
}

TEST(SetupFiles, WriteAppPathReplacesTheFileAtomicallyAndPrivately)
{
    TempDir dir;
    const fs::path file = dir / "shared" / "app-path";

    // The folder "shared" does not exist yet, so writeAppPath has to create it, and with mode
    // 0700.
    EXPECT_TRUE(Setup::writeAppPath(fs::path("/opt/ferrovel/bin/ferrovel/"), file));
    EXPECT_EQ(readFile(file), "/opt/ferrovel/bin/ferrovel");
    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(fileMode(file.parent_path()), 0700u);

    // Replaced by renaming a new file over it, so a reader sees the old path or the new one, never half.
    const ino_t inodeBefore = inode(file);
    EXPECT_TRUE(Setup::writeAppPath(fs::path("/usr/bin/ferrovel"), file));
    EXPECT_EQ(readFile(file), "/usr/bin/ferrovel");
    // A new inode shows the file was replaced, not rewritten in place.
    EXPECT_NE(inode(file), inodeBefore);
    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(entries(file.parent_path()), std::vector<std::string> {"app-path"}) << "no temporary file left";

    // Not running from an installation: nothing is written and the old file stays.
    EXPECT_FALSE(Setup::writeAppPath(std::nullopt, file));
    // An empty path is refused just like nullopt.
    EXPECT_FALSE(Setup::writeAppPath(fs::path(), file));
    EXPECT_EQ(readFile(file), "/usr/bin/ferrovel");
}

TEST(SetupFiles, AFailedWriteReportsFalseAndLeavesNothingBehind)
{
    TempDir dir;
    writeFile(dir / "blocker", "x");
    // The parent is a regular file, so the folder for app-path cannot be made.
    EXPECT_FALSE(Setup::writeAppPath(fs::path("/usr/bin/ferrovel"), dir / "blocker" / "app-path"));
    fs::create_directory(dir / "app-path"); // a folder where the file belongs cannot be replaced
    EXPECT_FALSE(Setup::writeAppPath(fs::path("/usr/bin/ferrovel"), dir / "app-path"));
    // Only the test's own two entries remain: no temporary file beside them.
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string> {"app-path", "blocker"}));
    EXPECT_TRUE(fs::is_empty(dir / "app-path"));
}
