/*
 * Tests AutostartEntry, which writes, reads and removes a desktop entry that starts the program
 * with --background at login. The tests check where the default file goes under XDG_CONFIG_HOME,
 * how execArgument quotes a path or refuses it, and what set(true) writes: mode 0600, no leftover
 * file beside it, and an entry desktop-file-validate accepts. They also check that isEnabled reads
 * only the main group's Hidden and X-GNOME-Autostart-enabled keys. Two tests run the gio launcher
 * on the written file, and failures are compared as the system's message followed by the failing
 * path in parentheses.
 */
#include "setup/AutostartEntry.h"

#include "TempDir.h"

#include <QProcess>
#include <QStringList>

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ferrovel;
using namespace ferrovel::testing;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes. A missing file gives an empty string, which the polling loops
// below rely on while the launched script has not yet written its record.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, so a file can be placed in an autostart folder that does not
// exist yet. The stream is a temporary, so it is flushed and closed before the function returns.
void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Returns the value of the Exec key. The key must be on a line after the first and must be
// present. 6 is the length of a newline plus "Exec=", so text ending "...\nExec=/usr/bin/ferrovel
// --background\nX" gives "/usr/bin/ferrovel --background".
std::string execLine(const std::string& entry)
{
    const auto start = entry.find("\nExec=");
    return entry.substr(start + 6, entry.find('\n', start + 1) - start - 6);
}

// Runs a program and gives its exit code and everything it printed.
std::pair<int, std::string> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merging the error channel into the output gives one text to print on failure, and lets a
    // test require that the validator printed nothing at all.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that runs past 20 seconds, or never starts, gives -1 with a fixed message instead
    // of holding up the test run.
    if (!process.waitForFinished(20'000))
        return {-1, "did not finish"};
    return {process.exitCode(), process.readAll().toStdString()};
}

TEST(AutostartEntry, TheDefaultFileFollowsXdgConfigHome)
{
    // The variable is copied before it is changed so it can be put back afterwards for later tests
    // in the same process.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/srv/config", 1);
    EXPECT_EQ(AutostartEntry::defaultFile(), fs::path("/srv/config/autostart/ferrovel.desktop"));
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1); // not absolute: ignored
    EXPECT_EQ(
        AutostartEntry::defaultFile(), fs::path(std::getenv("HOME")) / ".config/autostart/ferrovel.desktop");
    // EXPECT failures do not return early, so this restore runs whatever the checks above found.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(AutostartEntry, ExecArgumentsAreQuotedAsDesktopEntriesRequire)
{
    // Each pair maps a program path to the expected Exec argument, or to nullopt where no entry
    // can carry the path. Plain paths and non-ASCII letters stay bare, while a space or either
    // quote forces double quotes. Inside the quotes a dollar sign, double quote or backtick is
    // written after two backslashes, and a backslash becomes four. A tab or newline becomes a
    // backslash escape. A percent sign, the bell control character, invalid UTF-8 and the empty
    // path are refused.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"/usr/bin/ferrovel", "/usr/bin/ferrovel"},
        {"/opt/My Apps/ferrovel", "\"/opt/My Apps/ferrovel\""},
        {"/home/o'neil/bin/ferrovel", "\"/home/o'neil/bin/ferrovel\""},
        {"/a$HOME/f", "\"/a\\\\$HOME/f\""},
        {"/a\"b/f", "\"/a\\\\\"b/f\""},
        {"/a`b/f", "\"/a\\\\`b/f\""},
        {"/a\\b/f", "\"/a\\\\\\\\b/f\""},
        {"/100%/f", std::nullopt},
        {"/a %u/f", std::nullopt},
        {"/tab\there/f", "\"/tab\\there/f\""},
        {"/line\nbreak/f", "\"/line\\nbreak/f\""},
        {"/ünïcödé/ферровел", "/ünïcödé/ферровел"},
        {"/bell\a/f", std::nullopt},
        {"/bad\xff/f", std::nullopt},
        {"", std::nullopt},
    };
    // Streaming the path into the failure message shows which row failed.
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(AutostartEntry::execArgument(path), expected) << path;
}

TEST(AutostartEntry, OnWritesAValidEntryOffRemovesIt)
{
    TempDir dir;
    const fs::path file = dir / "config/autostart/ferrovel.desktop";
    // The path has a space, so the Exec line below must quote it while TryExec carries it bare.
    AutostartEntry entry(file, "/opt/Ferrovel Apps/bin/ferrovel");
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(entry.isPresent());

    // set returns nullopt on success and a message on failure.
    EXPECT_EQ(entry.set(true), std::nullopt);
    EXPECT_TRUE(entry.isEnabled());
    const std::string text = readFile(file);
    EXPECT_EQ(execLine(text), "\"/opt/Ferrovel Apps/bin/ferrovel\" --background");
    EXPECT_NE(text.find("\nIcon=io.github.ferrovel.Ferrovel\n"), std::string::npos);
    // TryExec holds the raw, unquoted path of the binary.
    EXPECT_NE(text.find("\nTryExec=/opt/Ferrovel Apps/bin/ferrovel\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    struct stat st = {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits from st_mode, leaving only the permission bits.
    // Only the owner may read or write the entry.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1) << "no temporary file left";

    const auto [code, output]
        = run(QStringLiteral("desktop-file-validate"), {QString::fromStdString(file.string())});
    EXPECT_EQ(code, 0) << output;
    // Requiring empty output as well as exit code 0 rules out any message from the validator, not
    // only errors.
    EXPECT_EQ(output, "");

    // Switching off deletes the file instead of writing a key that disables it.
    EXPECT_EQ(entry.set(false), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_EQ(entry.set(false), std::nullopt) << "nothing to remove is no failure";
}

TEST(AutostartEntry, ADesktopLauncherStartsTheRightBinaryWithBackgroundFromAnAwkwardPath)
{
    TempDir dir;
    // A space, a single quote, a double quote, a dollar sign and a backslash in the folder's name.
    const fs::path folder = dir / "it's a \"$HOME\" \\ place";
    fs::create_directories(folder);
    const fs::path program = folder / "ferrovel";
    const fs::path record = dir / "argv";
    // The script records $0 and each argument on its own line, so the test sees exactly which
    // binary was run and with which arguments.
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.string() + "'\n");
    // owner_all adds the execute bit the launcher needs, since writeFile created the file without
    // it.
    fs::permissions(program, fs::perms::owner_all);

    const fs::path file = dir / "autostart/ferrovel.desktop";
    // The temporary object is enough, because set writes the file and nothing later needs the
    // object.
    ASSERT_EQ(AutostartEntry(file, program).set(true), std::nullopt);
    const auto [valid, messages]
        = run(QStringLiteral("desktop-file-validate"), {QString::fromStdString(file.string())});
    EXPECT_EQ(valid, 0) << messages;

    // GLib's desktop-entry launcher parses the Exec line the way the session's autostart does.
    const auto [code, output]
        = run(QStringLiteral("gio"), {QStringLiteral("launch"), QString::fromStdString(file.string())});
    ASSERT_EQ(code, 0) << output << readFile(file);
    // The first loop waits up to 200 × 25 ms = 5 s for the record to appear. The second waits up
    // to another 5 s for the last line, because the file can exist before printf has finished
    // writing it.
    for (int i = 0; i < 200 && !fs::exists(record); ++i)
        ::usleep(25'000); // the launcher does not wait for the program it starts
    for (int i = 0; i < 200 && readFile(record).find("--background\n") == std::string::npos; ++i)
        ::usleep(25'000);
    // $0 equals the full awkward path, unaltered, which shows the quoting in the file survives the
    // launcher's parsing.
    EXPECT_EQ(readFile(record), program.string() + "\n--background\n");

    // Once the program is gone (the package removed), the launcher skips the entry rather than run nothing.
    fs::remove(program);
    // The old record is removed first, so its absence afterwards shows the script did not run.
    fs::remove(record);
    const auto [gone, refusal]
        = run(QStringLiteral("gio"), {QStringLiteral("launch"), QString::fromStdString(file.string())});
    EXPECT_NE(gone, 0) << refusal;
    EXPECT_FALSE(fs::exists(record));
}

TEST(AutostartEntry, APathWithAPercentSignIsRefusedAndAnOldEntryWithOneReadsAsOff)
{
    TempDir dir;
    const fs::path file = dir / "autostart/ferrovel.desktop";
    // The percent sign makes the path unwritable, so set(true) fails before any file is created.
    AutostartEntry entry(file, "/opt/100%/bin/ferrovel");
    const auto failure = entry.set(true);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "The location of the running Ferrovel cannot be written into a desktop entry.");
    EXPECT_FALSE(entry.isPresent());
    EXPECT_FALSE(entry.isEnabled());

    // What an earlier version wrote: valid, but GLib's launcher never finds the program.
    fs::create_directories(file.parent_path());
    // The doubled percent sign is the Exec escape for one, so this entry names
    // /opt/100%/bin/ferrovel.
    writeFile(file,
        "[Desktop Entry]\nType=Application\nName=Ferrovel\nExec=/opt/100%%/bin/ferrovel --background\n");
    const auto [code, output]
        = run(QStringLiteral("gio"), {QStringLiteral("launch"), QString::fromStdString(file.string())});
    EXPECT_NE(code, 0) << output;
    // The entry has no Hidden key and no disabling key, yet isEnabled must still report off.
    EXPECT_FALSE(entry.isEnabled()) << "the switch shows what will happen at login";
}

TEST(AutostartEntry, EnabledIsWhatTheFileSays)
{
    TempDir dir;
    const fs::path file = dir / "autostart/ferrovel.desktop";
    AutostartEntry entry(file, "/usr/bin/ferrovel");
    const std::string head
        = "[Desktop Entry]\nType=Application\nName=Ferrovel\nExec=/usr/bin/ferrovel --background\n";
    // Each case pairs the file's full text with the expected isEnabled. Hidden=true or
    // X-GNOME-Autostart-enabled=false turns the entry off, and spaces around the equals sign are
    // accepted. Keys after another group header are ignored, and a comment line before the main
    // group does not stop the reading.
    const std::pair<std::string, bool> cases[] = {
        {head, true},
        {head + "Hidden=true\n", false},
        {head + "Hidden = true\n", false},
        {head + "Hidden=false\n", true},
        {head + "X-GNOME-Autostart-enabled=false\n", false},
        {head + "X-GNOME-Autostart-enabled=true\n", true},
        // Only the main group counts.
        {head + "[Desktop Action x]\nHidden=true\n", true},
        {"# by hand\n" + head + "X-GNOME-Autostart-enabled=false\n[Other]\n", false},
    };
    for (const auto& [text, enabled] : cases) {
        writeFile(file, text);
        EXPECT_EQ(entry.isEnabled(), enabled) << text;
        // isPresent is true for any of these texts, whether the entry is on or off.
        EXPECT_TRUE(entry.isPresent());
    }

    // Something else in the entry's place is present, but never on, and reading it never blocks.
    fs::remove(file);
    // mkfifo puts a named pipe with no writer where the entry was.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_TRUE(entry.isPresent());
}

TEST(AutostartEntry, TheUsersSwitchReplacesAHandEditedEntry)
{
    TempDir dir;
    const fs::path file = dir / "autostart/ferrovel.desktop";
    // This hand-written entry has a different Name, an extra --x argument and Hidden=true, so it
    // reads as off.
    writeFile(file,
        "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/ferrovel --background "
        "--x\nHidden=true\n");
    AutostartEntry entry(file, "/usr/bin/ferrovel");
    ASSERT_FALSE(entry.isEnabled());
    EXPECT_EQ(entry.set(true), std::nullopt);
    EXPECT_TRUE(entry.isEnabled());
    // set(true) rewrites the whole file instead of editing the Hidden key, so --x is gone.
    EXPECT_EQ(execLine(readFile(file)), "/usr/bin/ferrovel --background");
}

TEST(AutostartEntry, FailuresCarryTheSystemsDescription)
{
    TempDir dir;
    // A folder in the entry's place can be neither replaced nor removed.
    const fs::path file = dir / "autostart/ferrovel.desktop";
    // create_directories on the entry's own path makes a folder there.
    fs::create_directories(file);
    AutostartEntry entry(file, "/usr/bin/ferrovel");
    // The failing path in the message is the entry itself.
    EXPECT_EQ(entry.set(true), "Is a directory (" + file.string() + ")");
    EXPECT_EQ(entry.set(false), "Is a directory (" + file.string() + ")");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1) << "no temporary file left";

    // A file where the autostart folder should be.
    writeFile(dir / "blocked", "x");
    // Here the failing path is the autostart folder that could not be created, not the entry.
    EXPECT_EQ(AutostartEntry(dir / "blocked/autostart/ferrovel.desktop", "/usr/bin/ferrovel").set(true),
        "Not a directory (" + (dir / "blocked/autostart").string() + ")");

    // No path to run, and one no entry can carry.
    EXPECT_EQ(
        AutostartEntry(dir / "a.desktop", "").set(true), "The location of the running Ferrovel is unknown.");
    // A control byte gets a different message from the empty path's.
    EXPECT_EQ(AutostartEntry(dir / "a.desktop", "/bin/\x01").set(true),
        "The location of the running Ferrovel cannot be written into a desktop entry.");

    // A read-only folder (permissions do not hold back root, so only an ordinary user sees this one).
    if (::geteuid() != 0) {
        fs::create_directories(dir / "ro/autostart");
        // Read and execute only: the folder can be searched, but no file can be created in it.
        fs::permissions(dir / "ro/autostart", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(AutostartEntry(dir / "ro/autostart/ferrovel.desktop", "/usr/bin/ferrovel").set(true),
            "Permission denied (" + (dir / "ro/autostart").string() + ")");
    }
}

} // namespace
