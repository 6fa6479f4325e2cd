/*
 * Tests how SharedFolder decides which folder the app shares with the shell hooks. isValid accepts
 * only the home's .ferrovel, however the path is spelled. resolve uses that folder directly
 * outside a sandbox; inside one it judges the bookmark stored in preferences. connect checks a
 * chosen folder, stores it and points StationPaths at it. The sandbox flag comes from environment
 * variables and StationPaths holds a global shared folder, so both outlive a single test. For that
 * reason each test sets the sandbox mode itself, and the test that judges bookmarks plants a
 * sentinel folder to see whether StationPaths changed.
 */
#include "platform/SharedFolder.h"

#include "FilesTestSupport.h"
#include "core/MemoryPreferences.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace ferrovel;
using namespace ferrovel::testing;
using Kind = SharedFolder::Status::Kind;

namespace {

// FLATPAK_ID is cleared first so a value left by FlatpakCountsAsASandbox cannot make later tests
// look sandboxed; after that, APP_SANDBOX_CONTAINER_ID alone decides.
void setSandboxed(bool sandboxed)
{
    ::unsetenv("FLATPAK_ID");
    if (sandboxed)
        ::setenv("APP_SANDBOX_CONTAINER_ID", "", 1); // present, even empty, is enough
    else
        ::unsetenv("APP_SANDBOX_CONTAINER_ID");
}

// A home with .ferrovel in it, a look-alike, and another user's home beside it.
struct Homes
{
    // The folders and the symlink are made in the body, which runs after all the members below are
    // set.
    Homes()
    {
        fs::create_directories(home / ".ferrovel" / "sub");
        fs::create_directories(home / "ferrovel");
        fs::create_directories(other / ".ferrovel");
        fs::create_directory_symlink(home / ".ferrovel", home / "link");
    }
    // Declared before home and other so it is built first; both paths are formed from it.
    TempDir dir;
    fs::path home = dir / "me";
    fs::path other = dir / "other";
};

} // namespace

TEST(SharedFolder, OnlyTheHomesDotFerrovelIsValidHoweverItIsWritten)
{
    Homes h;
    // Different spellings of home/.ferrovel are valid: a trailing slash, a ".." through x (which
    // does not exist), and a symlink. A look-alike name, a subfolder, another home, the home
    // itself and an empty path are not.
    const std::vector<std::pair<fs::path, bool>> cases = {
        {h.home / ".ferrovel", true},
        {h.home.string() + "/.ferrovel/", true},
        {h.home / "x" / ".." / ".ferrovel", true},
        {h.home / "link", true},
        {h.home / "ferrovel", false},
        {h.home / ".ferrovel" / "sub", false},
        {h.other / ".ferrovel", false},
        {h.home, false},
        {fs::path(), false},
    };
    for (const auto& [folder, valid] : cases)
        EXPECT_EQ(SharedFolder::isValid(folder, h.home), valid) << folder;
}

TEST(SharedFolder, OutsideTheSandboxTheHomeFolderIsUsedEvenWhenMissing)
{
    setSandboxed(false);
    TempDir dir;
    MemoryPreferences prefs;
    // Nothing exists under this home and nothing is stored, yet the status is connected, because
    // outside the sandbox nothing is checked on disk.
    const auto status = SharedFolder::resolve(prefs, dir / "home");
    EXPECT_EQ(status, SharedFolder::Status::connected(dir / "home" / ".ferrovel"));
    // resolve also moves the global StationPaths, and the events file follows from the shared
    // folder.
    EXPECT_EQ(StationPaths::sharedDir(), dir / "home" / ".ferrovel");
    EXPECT_EQ(StationPaths::eventsFile(), dir / "home" / ".ferrovel" / "events.ndjson");
}

TEST(SharedFolder, ConnectStoresThePathAndPointsThePathsAtIt)
{
    setSandboxed(true);
    Homes h;
    MemoryPreferences prefs;

    // Giving the home itself fails as wrongFolder: nothing is stored and the shared folder does
    // not move.
    const auto wrong = SharedFolder::connect(h.home, prefs, h.home);
    EXPECT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.failure, SharedFolder::Failure::wrongFolder);
    EXPECT_EQ(wrong.message(), "Choose the folder .ferrovel in your home folder.");
    EXPECT_FALSE(prefs.contains(SharedFolder::bookmarkKey));
    EXPECT_NE(StationPaths::sharedDir(), h.home);

    // The chosen folder is stored and reported without its trailing slash.
    const auto chosen = SharedFolder::connect(h.home.string() + "/.ferrovel/", prefs, h.home);
    ASSERT_TRUE(chosen.ok());
    EXPECT_EQ(*chosen.folder, h.home / ".ferrovel");
    EXPECT_EQ(prefs.readData(SharedFolder::bookmarkKey), (h.home / ".ferrovel").string());
    EXPECT_EQ(StationPaths::sharedDir(), h.home / ".ferrovel");

    // The stored choice resolves at the next launch.
    EXPECT_EQ(SharedFolder::resolve(prefs, h.home), SharedFolder::Status::connected(h.home / ".ferrovel"));
}

TEST(SharedFolder, ConnectInTheSandboxNeedsAFolderItCanReach)
{
    setSandboxed(true);
    TempDir dir;
    MemoryPreferences prefs;
    const auto result = SharedFolder::connect(dir / ".ferrovel", prefs, dir.path());
    EXPECT_EQ(result.failure, SharedFolder::Failure::noAccess);
    EXPECT_EQ(result.message(), "No access to the folder.");
    EXPECT_TRUE(prefs.contains(SharedFolder::bookmarkKey)) << "the bookmark stays stored";
}

TEST(SharedFolder, ResolveInTheSandboxJudgesTheStoredBookmark)
{
    setSandboxed(true);
    Homes h;
    const fs::path right = h.home / ".ferrovel";
    // A sentinel, so the loop can show that a failed resolve leaves StationPaths alone.
    StationPaths::setSharedDir("/untouched");
    struct Case
    {
        std::optional<std::string> stored;
        SharedFolder::Status expected;
    };
    // With nothing stored, the status is notConnected. Unusable text (empty, relative, or with an
    // embedded NUL, built with an explicit length of 4 so the NUL survives) fails as a broken
    // link. A real path other than home/.ferrovel fails as the wrong folder.
    const std::vector<Case> cases = {
        {std::nullopt, SharedFolder::Status::notConnected()},
        {"", SharedFolder::Status::failed("The saved folder link does not work.")},
        {"relative/.ferrovel", SharedFolder::Status::failed("The saved folder link does not work.")},
        {std::string("/a\0b", 4), SharedFolder::Status::failed("The saved folder link does not work.")},
        {(h.other / ".ferrovel").string(),
            SharedFolder::Status::failed("The saved folder is not ~/.ferrovel.")},
        {(h.home / "gone" / ".." / "nowhere" / ".ferrovel").string(),
            SharedFolder::Status::failed("The saved folder is not ~/.ferrovel.")},
    };
    for (const Case& c : cases) {
        // Fresh preferences for each case, so no bookmark carries over from the case before.
        MemoryPreferences prefs;
        if (c.stored)
            prefs.writeData(SharedFolder::bookmarkKey, *c.stored);
        EXPECT_EQ(SharedFolder::resolve(prefs, h.home), c.expected) << c.stored.value_or("(nothing)");
        EXPECT_EQ(StationPaths::sharedDir(), fs::path("/untouched")) << "failures leave the paths alone";
    }

    // A missing folder cannot be reached from inside the sandbox.
    TempDir empty;
    MemoryPreferences missing;
    // Points at a .ferrovel that was never created.
    missing.writeData(SharedFolder::bookmarkKey, (empty / ".ferrovel").string());
    EXPECT_EQ(SharedFolder::resolve(missing, empty.path()),
        SharedFolder::Status::failed("No access to the folder."));

    // A stale bookmark (still the folder, in another form) connects and is replaced by a fresh one.
    MemoryPreferences stale;
    // home/link is the symlink to .ferrovel; after resolve the stored value is the plain path.
    stale.writeData(SharedFolder::bookmarkKey, (h.home / "link").string());
    EXPECT_EQ(SharedFolder::resolve(stale, h.home), SharedFolder::Status::connected(right));
    EXPECT_EQ(stale.readData(SharedFolder::bookmarkKey), right.string());
    EXPECT_EQ(StationPaths::sharedDir(), right);
}

TEST(SharedFolder, AnUnreadableFolderFailsInTheSandbox)
{
    const int status = runUnprivileged([] {
        setSandboxed(true);
        TempDir dir;
        fs::create_directory(dir / ".ferrovel");
        ::chmod((dir / ".ferrovel").c_str(), 0);
        MemoryPreferences prefs;
        prefs.writeData(SharedFolder::bookmarkKey, (dir / ".ferrovel").string());
        const auto result = SharedFolder::resolve(prefs, dir.path());
        // The verdict comes back as a status: 0 means resolve gave exactly the unreadable-folder
        // failure.
        return result == SharedFolder::Status::failed("The folder is not readable.") ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(SharedFolder, FlatpakCountsAsASandbox)
{
    setSandboxed(false);
    EXPECT_FALSE(SharedFolder::isSandboxed());
    ::setenv("FLATPAK_ID", "org.example.Ferrovel", 1);
    EXPECT_TRUE(SharedFolder::isSandboxed());
    setSandboxed(true);
    EXPECT_TRUE(SharedFolder::isSandboxed());
}
