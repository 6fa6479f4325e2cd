/*
 * Tests for FolderWatcher. The tests pump the Qt event loop with runUntil until a condition holds
 * or the limit passes, and Counter records how many reports arrived and whether any arrived off
 * the application's thread. The cases cover creating a missing folder, reports for each kind of
 * change, a stop that can be repeated and its descriptor, a folder that cannot be made, and a
 * callback that stops or destroys its own watcher.
 */
#include "platform/FolderWatcher.h"

#include "FilesTestSupport.h"
#include "QtEventLoop.h"

#include <QThread>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

// The longest a change may take to arrive; a broken build should not hang the suite.
constexpr int changeLimitMs = 5000;

// The callback captures this, so a Counter must outlive any watcher holding its callback; each
// test declares the Counter before the watcher for that reason.
struct Counter
{
    int calls = 0;
    bool offMainThread = false;
    std::function<void()> callback()
    {
        return [this] {
            ++calls;
            // This flag stays set once any single call has come from another thread.
            offMainThread = offMainThread || QThread::currentThread() != app().thread();
        };
    }
};

} // namespace

TEST(FolderWatcher, EntriesCreatedReplacedAndDeletedAreReportedOnTheMainThread)
{
    // Called first, so the application object whose thread Counter compares against exists before
    // any watcher does.
    app();
    TempDir dir;
    // Three levels are missing, so the watcher has to create the whole chain.
    const fs::path folder = dir / "not" / "there" / "yet";
    // Lies outside the watched folder, so the later rename counts as moved in.
    writeFile(dir / "outside", "x");
    Counter counter;
    FolderWatcher watcher(folder, counter.callback());
    ASSERT_TRUE(fs::is_directory(folder)) << "a missing folder is created, then watched";
    EXPECT_EQ(fileMode(folder), 0700u);
    ASSERT_TRUE(watcher.isWatching());

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"new file", [&] { writeFile(folder / "setup.json", "{}"); }},
        {"atomic replace",
            [&] {
                writeFile(folder / ".setup.json.tmp", "{\"setupVersion\":2}");
                fs::rename(folder / ".setup.json.tmp", folder / "setup.json");
            }},
        {"moved in from outside", [&] { fs::rename(dir / "outside", folder / "moved"); }},
        {"deleted", [&] { fs::remove(folder / "setup.json"); }},
    };
    for (const auto& [what, change] : changes) {
        // Reset before each change, so every change has to produce a report of its own.
        counter.calls = 0;
        change();
        EXPECT_TRUE(runUntil([&] { return counter.calls > 0; }, changeLimitMs)) << what;
    }
    EXPECT_FALSE(counter.offMainThread);
}

TEST(FolderWatcher, StopEndsReportsAndClosesTheDescriptor)
{
    app();
    TempDir dir;
    const int fdsBefore = openDescriptorCount();
    Counter counter;
    {
        FolderWatcher watcher(dir.path(), counter.callback());
        // A live watcher holds exactly one descriptor more than the baseline.
        EXPECT_EQ(openDescriptorCount(), fdsBefore + 1);
        watcher.stop();
        // A second stop must do nothing.
        watcher.stop();
        EXPECT_EQ(openDescriptorCount(), fdsBefore);
        writeFile(dir / "after-stop", "x");
        // The condition never holds, so this runs the loop for the full 100 ms and gives any stray
        // report time to arrive.
        runUntil([] { return false; }, 100);
        EXPECT_EQ(counter.calls, 0);
    }
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

TEST(FolderWatcher, AFolderThatCannotBeMadeNeverReports)
{
    app();
    TempDir dir;
    writeFile(dir / "file", "x");
    Counter counter;
    // The parent is a regular file, so the folder can never be created.
    FolderWatcher watcher(dir / "file" / "sub", counter.callback());
    EXPECT_FALSE(watcher.isWatching());
    // Stopping a watcher that never watched must be harmless.
    watcher.stop();
}

// The setup model replaces its watcher from its own callbacks; neither stop nor destruction may pull the
// notifier out from under the delivery that is running.
TEST(FolderWatcher, StoppingOrDestroyingFromInsideTheCallbackIsSafe)
{
    app();
    TempDir dir;
    std::unique_ptr<FolderWatcher> stopped;
    int stopCalls = 0;
    stopped = std::make_unique<FolderWatcher>(dir / "a", [&] {
        ++stopCalls;
        stopped->stop();
    });
    std::unique_ptr<FolderWatcher> destroyed;
    int destroyCalls = 0;
    destroyed = std::make_unique<FolderWatcher>(dir / "b", [&] {
        ++destroyCalls;
        // Destroys the watcher while its own callback is running; destroyed is captured by
        // reference, so the test can check it afterwards.
        destroyed.reset();
    });
    writeFile(dir / "a" / "x", "x");
    writeFile(dir / "b" / "x", "x");
    EXPECT_TRUE(runUntil([&] { return stopCalls > 0 && destroyCalls > 0; }, changeLimitMs));
    // A new file in the stopped folder must not call back again, which is why stopCalls has to
    // stay at 1.
    writeFile(dir / "a" / "y", "y");
    runUntil([] { return false; }, 50);
    EXPECT_EQ(stopCalls, 1);
    EXPECT_EQ(destroyCalls, 1);
    EXPECT_FALSE(destroyed);
}
