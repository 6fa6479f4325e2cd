/*
 * Tests for StationLog. Each test injects a clock returning Ms, so the timestamps in the expected
 * text are fixed. The cases cover the timestamp format, private modes on a created file and
 * folder, recovery after the file is removed or replaced, holds that batch lines, concurrent
 * writers, trimming, a FIFO, the shared instance and symbolic links, which send the lines to
 * standard error. lines() splits file text so whole lines can be compared.
 */
#include "FilesTestSupport.h"
#include "platform/StationLog.h"
#include "platform/StationPaths.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

constexpr Ms jan31 = 1'738'332'309'000; // 2025-01-31T14:05:09Z

// getline drops each newline, so text ending in "\n" gives no empty last element.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

TEST(StationLog, TimestampIsUtcWithWholeSeconds)
{
    // Adding 999 ms stays within the same second, so the milliseconds are cut off. -1 gives the
    // last second before the epoch, so rounding goes toward earlier time, not toward zero.
    const std::pair<Ms, const char*> cases[] = {
        {jan31, "2025-01-31T14:05:09Z"},
        {jan31 + 999, "2025-01-31T14:05:09Z"},
        {0, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(StationLog::timestamp(ms), text) << ms;
}

TEST(StationLog, WritesExactLinesIntoAPrivateFileAndRecreatesADeletedFolder)
{
    TempDir dir;
    // Neither folder exists yet, so the first write has to create both.
    const fs::path file = dir / "support" / "Ferrovel" / "ferrovel.log";
    StationLog log(file, [] { return jan31; });

    log.write("Ferrovel started");
    // The embedded newline is written as it is, so one write shows up as two physical lines.
    log.write("two\nlines");
    EXPECT_EQ(readFile(file), "2025-01-31T14:05:09Z Ferrovel started\n2025-01-31T14:05:09Z two\nlines\n");
    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(fileMode(file.parent_path()), 0700u);

    // The whole folder goes away, and the next write recreates it; the file then holds only the
    // new line.
    fs::remove_all(dir / "support");
    log.write("again");
    EXPECT_EQ(readFile(file), "2025-01-31T14:05:09Z again\n");
}

// The file stays open between lines; whatever happens to it meanwhile, the next line lands where a reader
// of the log's path looks: at once for a removed or emptied file, within a second for a replaced one.
TEST(StationLog, ALineAfterTheFileWasRemovedRenamedEmptiedOrReplacedGoesToThePath)
{
    struct Case
    {
        const char* what;
        std::function<void(const fs::path& file)> change;
        Ms later; // how long after the first line the second is written
        std::string expected;
    };
    // Removed and emptied files are written to at once with the same second. The two rename cases
    // move the clock 1000 ms before the second line, which then shows a timestamp one second
    // later; "untouched" is the control that shows both lines.
    const Case cases[] = {
        {"removed", [](const fs::path& file) { fs::remove(file); }, 0, "2025-01-31T14:05:09Z second\n"},
        {"emptied", [](const fs::path& file) { fs::resize_file(file, 0); }, 0,
            "2025-01-31T14:05:09Z second\n"},
        {"renamed away and a new file made",
            [](const fs::path& file) {
                fs::rename(file, file.string() + ".1");
                writeFile(file, "new\n");
            },
            1000, "new\n2025-01-31T14:05:10Z second\n"},
        {"renamed away", [](const fs::path& file) { fs::rename(file, file.string() + ".1"); }, 1000,
            "2025-01-31T14:05:10Z second\n"},
        {"untouched", [](const fs::path&) {}, 1000,
            "2025-01-31T14:05:09Z first\n2025-01-31T14:05:10Z second\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir / "ferrovel.log";
        Ms now = jan31;
        // now is captured by reference, so the `now += c.later` step changes the time the log
        // reads.
        StationLog log(file, [&now] { return now; });
        log.write("first");
        c.change(file);
        now += c.later;
        log.write("second");
        EXPECT_EQ(readFile(file), c.expected) << c.what;
    }
}

TEST(StationLog, LinesWrittenDuringAHoldReachTheFileTogetherWhenTheLastHoldEnds)
{
    TempDir dir;
    const fs::path file = dir / "ferrovel.log";
    StationLog log(file, [] { return jan31; });
    log.write("before");
    {
        const StationLog::Hold outer(log);
        log.write("one");
        {
            const StationLog::Hold inner(log);
            log.write("two");
        }
        // A write from another thread during the hold is held too; the join makes sure it has
        // happened before the check.
        std::thread([&log] { log.write("three"); }).join();
        // Only "before" is in the file while the outer hold is open, even though the inner hold
        // has already ended.
        EXPECT_EQ(lines(readFile(file)).size(), 1u) << "held until the last hold ends";
    }
    EXPECT_EQ(lines(readFile(file)),
        (std::vector<std::string> {"2025-01-31T14:05:09Z before", "2025-01-31T14:05:09Z one",
            "2025-01-31T14:05:09Z two", "2025-01-31T14:05:09Z three"}));

    // A hold that outgrows its buffer lets the lines go on their way.
    const StationLog::Hold hold(log);
    // A single message of holdBytes fills the buffer, so it is written through and the file goes
    // from 4 lines to 5.
    const std::string message(StationLog::holdBytes, 'x');
    log.write(message);
    EXPECT_EQ(lines(readFile(file)).size(), 5u);
}

TEST(StationLog, ConcurrentWritersNeverInterleave)
{
    TempDir dir;
    const fs::path file = dir / "ferrovel.log";
    // Uses the default clock; the regex below checks the timestamp's shape only.
    StationLog log(file);
    auto writer = [&](char who) {
        for (int i = 0; i < 1000; ++i)
            log.write(std::string("writer ") + who + " line " + std::to_string(i));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();

    const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ writer [ab] line \d+)");
    const auto all = lines(readFile(file));
    ASSERT_EQ(all.size(), 2000u);
    std::set<std::string> distinct;
    for (const auto& line : all) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        // The timestamp plus its space is 21 characters; what remains is "writer X line N", so
        // 2000 distinct values means no line was lost or duplicated.
        distinct.insert(line.substr(21));
    }
    EXPECT_EQ(distinct.size(), 2000u);
}

TEST(StationLog, TrimEmptiesOnlyAFileAboveTheLimit)
{
    TempDir dir;
    // 200000 bytes is kept and 200001 is emptied, so a file exactly at the limit stays untouched.
    for (const auto& [size, kept] : {std::pair {200'000, true}, std::pair {200'001, false}}) {
        const fs::path file = dir / ("log-" + std::to_string(size));
        writeFile(file, std::string(static_cast<std::size_t>(size), 'x'));
        // Trimming empties the file rather than removing it, as the exists check confirms.
        StationLog(file).trimIfLarge();
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::file_size(file), kept ? static_cast<std::uintmax_t>(size) : 0u) << size;
    }
    const fs::path missing = dir / "missing.log";
    StationLog(missing).trimIfLarge();
    // Trimming a missing file must not create it.
    EXPECT_FALSE(fs::exists(missing));
}

TEST(StationLog, AFifoInPlaceOfTheFileNeitherBlocksNorBreaksTheLog)
{
    TempDir dir;
    const fs::path file = dir / "ferrovel.log";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    StationLog log(file);
    log.write("dropped"); // no reader: a blocking open would hang here
    log.trimIfLarge();
    // Once the FIFO is gone, the next write creates a regular file, and "dropped" is lost for
    // good.
    fs::remove(file);
    log.write("kept");
    EXPECT_EQ(lines(readFile(file)).size(), 1u);
}

TEST(StationLog, SharedWritesToTheSupportFolder)
{
    TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(StationLog::shared().url(), dir / "Ferrovel" / "ferrovel.log");
    StationLog::shared().write("hello");
    // Other lines may already be there, so the test only searches for the new one.
    EXPECT_NE(readFile(StationPaths::logFile()).find(" hello\n"), std::string::npos);
}

TEST(StationLog, ALinkInPlaceOfTheFileIsNeitherEmptiedNorWrittenAndTheLinesGoToStandardError)
{
    TempDir dir;
    const fs::path target = dir / ".zsh_history";
    // 300000 bytes is above the 200000-byte trim limit, so trimIfLarge would empty the target if
    // it followed the link.
    const std::string history(300'000, 'h');
    writeFile(target, history);
    const fs::path file = dir / "ferrovel.log";
    fs::create_symlink(target, file);
    const fs::path dangling = dir / "dangling.log";
    fs::create_symlink(dir / "no-such-file", dangling);
    // A regular file at first; it becomes a link only after the log has opened it.
    const fs::path swapped = dir / "swapped.log";

    // Standard error goes to a file for the length of the test.
    const fs::path errors = dir / "stderr";
    // Saved so that standard error can be restored after the test.
    const int saved = ::dup(STDERR_FILENO);
    const int into = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(into, 0);
    ::dup2(into, STDERR_FILENO);
    {
        StationLog log(file, [] { return jan31; });
        // Must not truncate the large target through the link.
        log.trimIfLarge();
        log.write("first");
        log.write("second");
        StationLog(dangling, [] { return jan31; }).write("third");
        // Nor is a link put in place of the log while it is open.
        Ms now = jan31;
        StationLog held(swapped, [&now] { return now; });
        held.write("held");
        // The log still has the original file open; "held" went into it before it was removed, and
        // the next line, a second later, finds the link at the path.
        fs::remove(swapped);
        fs::create_symlink(target, swapped);
        now += 1000;
        held.write("fourth");
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(into);

    // The target is byte-for-byte unchanged, so it was neither trimmed nor appended to.
    EXPECT_EQ(readFile(target), history);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_FALSE(fs::exists(dir / "no-such-file")) << "a dangling link's target is never created";
    // Each link gets one warning before its first line on standard error. "held" is absent because
    // it went into the file that was then removed.
    EXPECT_EQ(lines(readFile(errors)),
        (std::vector<std::string> {"ferrovel: the log " + file.string()
                + " is a symbolic link, so it is left alone and the log goes here",
            "2025-01-31T14:05:09Z first", "2025-01-31T14:05:09Z second",
            "ferrovel: the log " + dangling.string()
                + " is a symbolic link, so it is left alone and the log goes here",
            "2025-01-31T14:05:09Z third",
            "ferrovel: the log " + swapped.string()
                + " is a symbolic link, so it is left alone and the log goes here",
            "2025-01-31T14:05:10Z fourth"}));
}
