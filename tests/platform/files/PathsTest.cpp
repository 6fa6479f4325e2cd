/*
 * Tests for StationPaths. The shared files stay in the password database's home however HOME is
 * set, and setSharedDir moves only those files. The support folder follows XDG_DATA_HOME, and
 * resources and an installation are found next to the executable. The last case copies
 * files-helper into a fresh prefix and reads what that process prints, since those locations
 * depend on the running executable's own path. Tests change HOME and XDG_DATA_HOME for the whole
 * process and compare only against values they set themselves.
 */
#include "FilesTestSupport.h"
#include "platform/StationPaths.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

fs::path databaseHome()
{
    // Home from the password entry of the real user id; without an entry the result is an empty
    // path.
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry ? fs::path(entry->pw_dir) : fs::path();
}

// Runs the helper's paths command and splits each line at its first '=', so a value may itself
// contain '='. Lines without '=' are skipped. A nonzero exit is reported but parsing still goes
// on.
std::map<std::string, std::string> helperPaths(const fs::path& helper)
{
    std::string text;
    EXPECT_EQ(run({helper.string(), "paths"}, &text), 0);
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

} // namespace

// The hooks write into the real home, so a sandbox's private $HOME must not move the shared folder.
TEST(StationPaths, SharedFilesLieInTheRealHomeWhateverHomeSays)
{
    // Stops the test early, since an empty expected home would make the comparisons below
    // meaningless.
    ASSERT_FALSE(databaseHome().empty());
    ::setenv("HOME", "/tmp/some-sandbox-home", 1);
    // HOME was just pointed elsewhere, so equality shows realHome ignores it.
    EXPECT_EQ(StationPaths::realHome(), databaseHome());
    EXPECT_EQ(StationPaths::eventsFile(), databaseHome() / ".ferrovel" / "events.ndjson");
    EXPECT_EQ(StationPaths::setupFile(), databaseHome() / ".ferrovel" / "setup.json");
    EXPECT_EQ(StationPaths::appPathFile(), databaseHome() / ".ferrovel" / "app-path");
}

TEST(StationPaths, OverrideMovesOnlyTheSharedFiles)
{
    ::setenv("HOME", "/home/someone", 1);
    ::unsetenv("XDG_DATA_HOME");
    // Taken before the override, to show the override leaves both of these alone.
    const fs::path logBefore = StationPaths::logFile();
    const fs::path clipsBefore = StationPaths::userClipsDir();

    StationPaths::setSharedDir("/srv/chosen");
    EXPECT_EQ(StationPaths::sharedDir(), fs::path("/srv/chosen"));
    EXPECT_EQ(StationPaths::eventsFile(), fs::path("/srv/chosen/events.ndjson"));
    EXPECT_EQ(StationPaths::setupFile(), fs::path("/srv/chosen/setup.json"));
    EXPECT_EQ(StationPaths::appPathFile(), fs::path("/srv/chosen/app-path"));
    // The default stays under the real home even while an override is set.
    EXPECT_EQ(StationPaths::defaultSharedDir(), databaseHome() / ".ferrovel");
    EXPECT_EQ(StationPaths::logFile(), logBefore);
    EXPECT_EQ(StationPaths::userClipsDir(), clipsBefore);
}

TEST(StationPaths, SupportFolderFollowsXdgDataHome)
{
    struct Case
    {
        const char* dataHome; // nullptr: unset
        const char* expected;
    };
    // An empty or relative XDG_DATA_HOME is treated like an unset one and falls back to
    // $HOME/.local/share.
    const Case cases[] = {
        {"/data/me", "/data/me/Ferrovel"}, {nullptr, "/home/someone/.local/share/Ferrovel"},
        {"", "/home/someone/.local/share/Ferrovel"},
        {"relative/dir", "/home/someone/.local/share/Ferrovel"}, // relative values are invalid
    };
    ::setenv("HOME", "/home/someone", 1);
    for (const Case& c : cases) {
        if (c.dataHome)
            ::setenv("XDG_DATA_HOME", c.dataHome, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(StationPaths::supportDir(), fs::path(c.expected)) << (c.dataHome ? c.dataHome : "unset");
        EXPECT_EQ(StationPaths::logFile(), fs::path(c.expected) / "ferrovel.log");
        EXPECT_EQ(StationPaths::userClipsDir(), fs::path(c.expected) / "Clips");
    }
    // Without a usable $HOME the recorded home stands in.
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With HOME unset as well, the password database home takes its place.
    EXPECT_EQ(StationPaths::supportDir(), databaseHome() / ".local" / "share" / "Ferrovel");
}

TEST(StationPaths, BuildTreeHasResourcesButIsNoInstallation)
{
    // Test programs sit in <build>/tests, beside <build>/share/ferrovel, like bin/ in an installation.
    const auto resources = StationPaths::resourcesDir();
    ASSERT_TRUE(resources.has_value());
    // Both sides are canonicalised, because the two spellings of the path may differ by symbolic
    // links or "..".
    EXPECT_EQ(fs::canonical(*resources), fs::canonical(FERROVEL_TEST_SHARE_DIR));
    EXPECT_EQ(StationPaths::bundledClipsDir(), *resources / "Clips");
    // The build tree has resources but no marker file, so it is not an installation.
    EXPECT_FALSE(StationPaths::installedApplication().has_value());
    EXPECT_EQ(StationPaths::applicationPath(), fs::read_symlink("/proc/self/exe"));
}

// A copy of the helper in a prefix without share/ferrovel, then with it, then after `cmake --install`
// put the marker there.
TEST(StationPaths, ResourcesAndInstallationAreFoundBesideTheExecutable)
{
    TempDir prefix;
    fs::create_directories(prefix / "bin");
    const fs::path helper = prefix / "bin" / "files-helper";
    // A copy run from inside the prefix resolves its own /proc/self/exe there, so it looks for
    // share/ferrovel under the prefix.
    fs::copy_file(testBinDir() / "files-helper", helper);

    auto paths = helperPaths(helper);
    // The helper prints an empty value for each location that is absent.
    EXPECT_EQ(paths["resources"], "");
    EXPECT_EQ(paths["clips"], "") << "no resources folder, no bundled clips";
    EXPECT_EQ(paths["installed"], "");
    EXPECT_EQ(paths["app"], helper.string());

    fs::create_directories(prefix / "share" / "ferrovel");
    paths = helperPaths(helper);
    EXPECT_EQ(paths["resources"], (prefix / "share" / "ferrovel").string());
    EXPECT_EQ(paths["clips"], (prefix / "share" / "ferrovel" / "Clips").string());
    EXPECT_EQ(paths["installed"], "") << "a resources folder alone is a build tree";

    // Installs only the marker component into the prefix. run searches PATH, so cmake can be named
    // bare.
    ASSERT_EQ(run({"cmake", "--install", FERROVEL_TEST_BUILD_DIR, "--prefix", prefix.path().string(),
                  "--component", "marker"}),
        0);
    EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "ferrovel" / StationPaths::installedMarkerName));
    paths = helperPaths(helper);
    // With the marker present, the helper's own path is reported as the installed application.
    EXPECT_EQ(paths["installed"], helper.string());
}
