#include "platform/EventsWatcher.h"

#include "FilesTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

std::string eventLine(const std::string& id, Ms ts = 1)
{
    return "{\"v\":1,\"ts\":" + std::to_string(ts) + ",\"src\":\"shell\",\"id\":\"" + id
        + "\",\"event\":\"start\"}\n";
}

// Receives events on the watcher's thread; the test thread reads them.
class Received
{
public:
    void add(Event event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return events_.size();
    }
    std::vector<std::string> ids() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& e : events_)
            out.push_back(e.id);
        return out;
    }
    std::vector<Event> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // The bound is generous: it only matters when a line is lost, and sanitizer builds on a busy machine
    // are slow.
    bool waitFor(std::size_t count, std::chrono::seconds bound = std::chrono::seconds(30)) const
    {
        return waitUntil([&] { return size() >= count; }, bound);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// A watcher on dir/events.ndjson, started and caught up.
struct Watching
{
    explicit Watching(const fs::path& file, bool notifications = true)
        : watcher(file, [this](Event e) { received.add(std::move(e)); }, {notifications})
    {
        watcher.start();
        EXPECT_TRUE(waitUntil([&] { return watcher.isWatching(); }));
    }
    // Returns once a poll that began after this call has finished.
    void settle()
    {
        // The first poll asked for may already have been running; the second surely began after this call.
        for (int i = 0; i < 2; ++i) {
            const auto before = watcher.pollCount();
            watcher.pollSoon();
            EXPECT_TRUE(waitUntil([&] { return watcher.pollCount() > before; }));
        }
    }
    Received received;
    EventsWatcher watcher;
};

} // namespace

TEST(EventsWatcher, CreatesAMissingFolderAndFilePrivately)
{
    TempDir dir;
    const fs::path file = dir / "shared" / "events.ndjson";
    Watching w(file);
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(fileMode(file.parent_path()), 0700u);
    appendFile(file, eventLine("first"));
    ASSERT_TRUE(w.received.waitFor(1));
    EXPECT_EQ(w.received.ids(), std::vector<std::string> {"first"});
}

TEST(EventsWatcher, SkipsExistingLinesAndDeliversAppendsOnceInOrder)
{
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    writeFile(file, eventLine("old-1") + eventLine("old-2") + "{\"v\":1,\"ts\":1,\"sr"); // a torn tail too
    Watching w(file);

    const std::string split = eventLine("split");
    appendFile(file, "\n" + split.substr(0, 20));
    w.settle();
    EXPECT_EQ(w.received.size(), 0u) << "half a line is not an event";
    appendFile(file, split.substr(20) + eventLine("a") + eventLine("b"));
    ASSERT_TRUE(w.received.waitFor(3));
    w.settle();
    EXPECT_EQ(w.received.ids(), (std::vector<std::string> {"split", "a", "b"}));
    EXPECT_EQ(w.received.events()[0], *Event::parse(split.substr(0, split.size() - 1)));
}

// Reading what a hook appended leaves the file's access time alone: under relatime every read after a
// change would set it, and write the inode to disk, for each line.
TEST(EventsWatcher, ReadingLeavesTheAccessTimeAlone)
{
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    writeFile(file, "");
    Watching w(file);
    const timespec times[2] = {{.tv_sec = 1'000'000'000, .tv_nsec = 0}, {.tv_sec = 0, .tv_nsec = UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    appendFile(file, eventLine("a"));
    ASSERT_TRUE(w.received.waitFor(1));
    appendFile(file, eventLine("b"));
    ASSERT_TRUE(w.received.waitFor(2));
    struct stat st = {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1'000'000'000);
}

TEST(EventsWatcher, OnlyAFileAboveTheLimitIsEmptiedAtStart)
{
    TempDir dir;
    for (const auto& [size, emptied] : {std::pair {1'000'000, false}, std::pair {1'000'001, true}}) {
        const fs::path file = dir / ("events-" + std::to_string(size));
        writeFile(file, std::string(static_cast<std::size_t>(size) - 1, 'x') + "\n");
        const auto inode = fs::status(file).type();
        Watching w(file);
        EXPECT_EQ(fs::file_size(file), emptied ? 0u : static_cast<std::uintmax_t>(size)) << size;
        EXPECT_EQ(fs::status(file).type(), inode);
        appendFile(file, eventLine("after"));
        ASSERT_TRUE(w.received.waitFor(1)) << size;
        EXPECT_EQ(w.received.ids(), std::vector<std::string> {"after"});
    }
}

TEST(EventsWatcher, ALinkedFileIsReadButNeverEmptiedOrCreated)
{
    TempDir dir;
    const fs::path target = dir / "notes.txt";
    const std::string big(1'000'001, 'n');
    writeFile(target, big);
    const fs::path file = dir / "events.ndjson";
    fs::create_symlink(target, file);
    std::vector<std::string> logged;
    std::mutex logLock;
    Received received;
    EventsWatcher watcher(file, [&](Event e) { received.add(std::move(e)); });
    watcher.setLog([&](const std::string& m) {
        std::lock_guard lock(logLock);
        logged.push_back(m);
    });
    watcher.start();
    ASSERT_TRUE(waitUntil([&] { return watcher.isWatching(); }));
    EXPECT_EQ(readFile(target), big);
    EXPECT_TRUE(fs::is_symlink(file));
    {
        std::lock_guard lock(logLock);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("symbolic link"), std::string::npos) << logged[0];
    }
    appendFile(target, "\n" + eventLine("through"));
    ASSERT_TRUE(received.waitFor(1));
    EXPECT_EQ(received.ids(), std::vector<std::string> {"through"});
    watcher.stop();

    // A dangling link: its target is not made, at start or on a later poll.
    const fs::path dangling = dir / "other" / "events.ndjson";
    fs::create_directories(dangling.parent_path());
    fs::create_symlink(dir / "missing", dangling);
    Watching w(dangling);
    w.settle();
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_symlink(dangling));
}

// Bytes that are not events are skipped wherever they sit, and the next good line still arrives.
TEST(EventsWatcher, BadBytesAreSkippedAndTheNextGoodLineArrives)
{
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    Watching w(file);
    const char nulLine[] = "{\"v\":1,\"ts\":1,\"src\":\"shell\",\"id\":\"n\0l\",\"event\":\"start\"}\n";
    const std::string nul(nulLine, sizeof nulLine - 1);
    const std::vector<std::pair<const char*, std::string>> junk = {
        {"binary", std::string("\x01\x02\xff\xfe\x00\x80garbage\n\x7f\xc3\n", 17)},
        {"nul bytes", nul},
        {"invalid utf-8", "{\"v\":1,\"ts\":1,\"src\":\"shell\",\"id\":\"\xc3\x28\",\"event\":\"start\"}\n"},
        {"version 2", "{\"v\":2,\"ts\":1,\"src\":\"shell\",\"id\":\"v2\",\"event\":\"start\"}\n"},
        {"several MB without a line feed", std::string(3'000'000, '{') + "\n"},
        {"empty lines and CR", "\n\r\n\n"},
    };
    std::vector<std::string> expected;
    for (const auto& [what, bytes] : junk) {
        appendFile(file, bytes);
        appendFile(file, eventLine(what));
        expected.push_back(what);
        ASSERT_TRUE(w.received.waitFor(expected.size())) << what;
    }
    w.settle();
    EXPECT_EQ(w.received.ids(), expected);
}

// Every way the file can change under the watcher, with change notifications and with the poll alone.
class FileChanges : public ::testing::TestWithParam<bool>
{
};

TEST_P(FileChanges, EveryLaterLineArrivesWhateverHappensToTheFile)
{
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    writeFile(file, eventLine("history"));
    Watching w(file, GetParam());
    std::vector<std::string> expected;
    auto expectDelivered = [&](const std::string& step) {
        expected.push_back(step);
        // Without notifications the poll alone must find it; ask for one now instead of waiting a second.
        w.watcher.pollSoon();
        ASSERT_TRUE(w.received.waitFor(expected.size())) << step;
    };

    appendFile(file, eventLine("appended"));
    expectDelivered("appended");

    ::truncate(file.c_str(), 0);
    appendFile(file, eventLine("after truncation"));
    expectDelivered("after truncation");

    fs::remove(file);
    w.watcher.pollSoon();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(file); })) << "the watcher recreates a deleted file";
    appendFile(file, eventLine("after deletion"));
    expectDelivered("after deletion");

    writeFile(dir / "next", eventLine("replaced 1") + eventLine("replaced 2"));
    fs::rename(dir / "next", file);
    expectDelivered("replaced 1");
    expected.push_back("replaced 2");
    ASSERT_TRUE(w.received.waitFor(expected.size()));

    // A folder and then a FIFO in the file's place: never read, never blocking. The watcher may recreate
    // the file between the removal and the replacement, so both are repeated until the replacement wins.
    auto replaceWith = [&](const std::function<int()>& make) {
        return waitUntil([&] {
            ::unlink(file.c_str());
            ::rmdir(file.c_str());
            return make() == 0;
        });
    };
    ASSERT_TRUE(replaceWith([&] { return ::mkdir(file.c_str(), 0700); }));
    w.settle();
    ASSERT_TRUE(replaceWith([&] { return ::mkfifo(file.c_str(), 0600); }));
    w.settle();
    fs::remove(file);
    writeFile(file, eventLine("file again"));
    expectDelivered("file again");

    w.settle();
    EXPECT_EQ(w.received.ids(), expected);
}

INSTANTIATE_TEST_SUITE_P(Notifications, FileChanges, ::testing::Values(true, false),
    [](const auto& info) { return info.param ? "On" : "PollOnly"; });

// Permission checks do not apply to root, so these run in a child that has given root up.
TEST(EventsWatcher, UnreadableFileAndFolderAreRetriedUntilTheyOpen)
{
    const int status = runUnprivileged([] {
        TempDir dir;
        const fs::path folder = dir / "shared";
        const fs::path file = folder / "events.ndjson";
        Watching w(file);
        int step = 1;

        // A replacement nobody may read: skipped, and read from its start once it may be.
        writeFile(dir / "next", eventLine("unreadable"));
        ::chmod((dir / "next").c_str(), 0200);
        fs::rename(dir / "next", file);
        w.settle();
        if (w.received.size() != 0)
            return step;
        ++step;
        ::chmod(file.c_str(), 0600);
        w.watcher.pollSoon();
        if (!w.received.waitFor(1))
            return step;
        ++step;

        // A folder without permission: the file cannot even be looked at until access comes back.
        ::chmod(folder.c_str(), 0);
        w.settle();
        ::chmod(folder.c_str(), 0700);
        appendFile(file, eventLine("folder open again"));
        w.watcher.pollSoon();
        if (!w.received.waitFor(2))
            return step;
        ++step;
        const auto ids = w.received.ids();
        return ids == std::vector<std::string> {"unreadable", "folder open again"} ? 0 : step;
    });
    EXPECT_EQ(status, 0);
}

TEST(EventsWatcher, StopEndsDeliveryJoinsTheThreadAndClosesDescriptors)
{
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    const int fdsBefore = openDescriptorCount();
    const int threadsBefore = threadCount();
    {
        Watching w(file);
        appendFile(file, eventLine("before"));
        ASSERT_TRUE(w.received.waitFor(1));
        EXPECT_EQ(threadCount(), threadsBefore + 1);

        w.watcher.stop();
        EXPECT_EQ(threadCount(), threadsBefore);
        EXPECT_EQ(openDescriptorCount(), fdsBefore);
        appendFile(file, eventLine("after"));
        w.watcher.pollSoon();
        w.watcher.stop();
        EXPECT_EQ(w.received.ids(), std::vector<std::string> {"before"});
    }
    EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

TEST(EventsWatcher, StopFromInsideTheHandlerEndsTheBatch)
{
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    std::vector<std::string> seen;
    std::atomic<bool> stopped {false};
    EventsWatcher* self = nullptr;
    EventsWatcher watcher(file, [&](Event e) {
        seen.push_back(e.id);
        self->stop();
        stopped = true;
    });
    self = &watcher;
    watcher.start();
    ASSERT_TRUE(waitUntil([&] { return watcher.isWatching(); }));
    appendFile(file, eventLine("1") + eventLine("2") + eventLine("3"));
    ASSERT_TRUE(waitUntil([&] { return stopped.load(); }));
    watcher.stop(); // joins
    EXPECT_EQ(seen, std::vector<std::string> {"1"});
}

// Real writer processes appending at once, each line in one write(2) as the hooks do.
TEST(EventsWatcher, ConcurrentWriterProcessesLoseAndRepeatNothing)
{
    constexpr int writers = 8;
    constexpr int linesEach = 5000;
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    Watching w(file);
    std::vector<int> pids;
    for (int i = 0; i < writers; ++i)
        pids.push_back(spawn({(testBinDir() / "files-helper").string(), "append", file.string(),
            "writer-" + std::to_string(i), std::to_string(linesEach)}));
    for (int pid : pids)
        EXPECT_EQ(waitFor(pid), 0);
    ASSERT_TRUE(w.received.waitFor(writers * linesEach, std::chrono::seconds(120)));
    w.settle();

    std::map<std::string, std::vector<Ms>> byWriter;
    for (const auto& e : w.received.events())
        byWriter[e.id].push_back(e.ts);
    ASSERT_EQ(byWriter.size(), static_cast<std::size_t>(writers));
    std::vector<Ms> inOrder(linesEach);
    for (int i = 0; i < linesEach; ++i)
        inOrder[static_cast<std::size_t>(i)] = i;
    for (const auto& [id, stamps] : byWriter)
        EXPECT_EQ(stamps, inOrder) << id;
}

// The file replaced by renaming a new one over it, again and again, lines added after each swap too.
TEST(EventsWatcher, TwoHundredRotationsDeliverEveryLine)
{
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    Watching w(file);
    std::vector<std::string> expected;
    for (int k = 0; k < 200; ++k) {
        const std::string tag = std::to_string(k);
        writeFile(dir / "rotated", eventLine("r" + tag + "a") + eventLine("r" + tag + "b"));
        fs::rename(dir / "rotated", file);
        appendFile(file, eventLine("r" + tag + "c"));
        for (const char* s : {"a", "b", "c"})
            expected.push_back("r" + tag + s);
        ASSERT_TRUE(w.received.waitFor(expected.size())) << "rotation " << k;
    }
    w.settle();
    EXPECT_EQ(w.received.ids(), expected);
}

TEST(EventsWatcher, TwoHundredDeletionsAndRecreationsDeliverEveryLaterLine)
{
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    Watching w(file);
    std::vector<std::string> expected;
    for (int k = 0; k < 200; ++k) {
        const std::string tag = std::to_string(k);
        fs::remove(file);
        // The watcher may recreate the file before this append or notice the new one after it: both count.
        appendFile(file, eventLine("d" + tag + "a") + eventLine("d" + tag + "b"));
        expected.push_back("d" + tag + "a");
        expected.push_back("d" + tag + "b");
        ASSERT_TRUE(w.received.waitFor(expected.size())) << "recreation " << k;
    }
    w.settle();
    EXPECT_EQ(w.received.ids(), expected);
}

// At start the recent part of the file is handed over once, as history, before any news; every byte is
// either history or news, never both. An oversized file is emptied only after its recent part was read.
TEST(EventsWatcher, StartHandsOverTheRecentPartOnceThenFollowsTheFile)
{
    constexpr Ms since = 1'000'000;
    TempDir dir;
    const std::string recent = eventLine("r1", since) + eventLine("r2", since + 5) + "{\"v\":1,\"ts\":99";
    for (const bool oversized : {false, true}) {
        SCOPED_TRACE(oversized ? "oversized" : "small");
        const fs::path file = dir / (oversized ? "big.ndjson" : "small.ndjson");
        // Old lines, a whole 1.2 MB of them for the oversized file, then the recent ones and a torn tail.
        std::string old;
        for (int i = 0; old.size() < (oversized ? 1'200'000u : 100u); ++i)
            old += eventLine("old" + std::to_string(i), since - 1 - i % 7);
        writeFile(file, eventLine("ancient", 5) + old + recent);

        Received received;
        std::mutex mutex;
        std::vector<std::vector<std::string>> histories;
        std::size_t newsBeforeHistory = 0;
        EventsWatcher watcher(file, [&](Event e) { received.add(std::move(e)); });
        watcher.setHistory(since, [&](std::vector<Event> events) {
            std::lock_guard lock(mutex);
            newsBeforeHistory = received.size();
            std::vector<std::string> ids;
            for (const Event& e : events)
                ids.push_back(e.id);
            histories.push_back(ids);
        });
        watcher.start();
        ASSERT_TRUE(waitUntil([&] { return watcher.isWatching(); }));
        {
            std::lock_guard lock(mutex);
            ASSERT_EQ(histories.size(), 1u);
            EXPECT_EQ(histories[0], (std::vector<std::string> {"r1", "r2"}));
            EXPECT_EQ(newsBeforeHistory, 0u);
        }
        EXPECT_EQ(fs::file_size(file),
            oversized ? 0u : old.size() + recent.size() + eventLine("ancient", 5).size());

        appendFile(file, (oversized ? "" : "\n") + eventLine("after", since + 10));
        ASSERT_TRUE(received.waitFor(1));
        EXPECT_EQ(received.ids(), std::vector<std::string> {"after"});
        std::lock_guard lock(mutex);
        EXPECT_EQ(histories.size(), 1u);
    }
}

// A batch of whole lines per chunk read, in file order, and a receiver on another thread that says when it
// has handled each: the watcher reads on only while fewer than maxBatchesInFlight are on their way, so a
// flood waits in the file, not in memory. Lines go over as written, blank ones left out: the receiver
// parses them.
TEST(EventsWatcher, LineBatchesComeInFileOrderAndWaitForTheirReceiver)
{
    TempDir dir;
    const fs::path file = dir / "events.ndjson";
    std::mutex mutex;
    std::vector<std::string> batches;
    std::vector<const char*> memory;
    std::string held; // the batch being handled, handed back when it is
    EventsWatcher watcher(
        file,
        [&](std::string batch) {
            std::lock_guard lock(mutex);
            batches.push_back(batch);
            memory.push_back(batch.data());
            held = std::move(batch);
        },
        EventsWatcher::Options {.maxBatchesInFlight = 1});
    const auto received = [&] {
        std::lock_guard lock(mutex);
        return batches.size();
    };
    const auto linesReceived = [&] {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        for (const std::string& batch : batches)
            n += static_cast<std::size_t>(std::count(batch.begin(), batch.end(), '\n'));
        return n;
    };
    watcher.start();
    ASSERT_TRUE(waitUntil([&] { return watcher.isWatching(); }));

    std::string lines;
    constexpr int count = 4000; // about 240 KB: four chunks or more
    for (int i = 0; i < count; ++i) {
        lines += eventLine("e" + std::to_string(i));
        if (i == 7)
            lines += "\nnot an event\n";
    }
    appendFile(file, lines);
    ASSERT_TRUE(waitUntil([&] { return received() == 1; }));
    // Nothing more comes while the first is not handled.
    EXPECT_FALSE(waitUntil([&] { return received() > 1; }, std::chrono::milliseconds(200)));
    // Each handled batch lets exactly the next one come, until the whole flood has.
    for (std::size_t handled = 1; linesReceived() < count + 1; ++handled) {
        EXPECT_EQ(received(), handled);
        std::string spent;
        {
            std::lock_guard lock(mutex);
            spent = std::move(held);
        }
        watcher.batchHandled(std::move(spent));
        ASSERT_TRUE(waitUntil([&] { return received() > handled; }));
    }
    watcher.stop();
    EXPECT_GE(batches.size(), lines.size() / EventsWatcher::readChunk);
    // Each batch handed back holds a later one: the batch out and the one read meanwhile, two buffers
    // in all, serve the whole flood.
    EXPECT_EQ(std::set<const char*>(memory.begin(), memory.end()).size(), 2u);

    std::string joined;
    for (const std::string& batch : batches) {
        ASSERT_FALSE(batch.empty());
        EXPECT_EQ(batch.back(), '\n');
        EXPECT_LE(batch.size(), EventsWatcher::readChunk + eventLine("e9999").size());
        joined += batch;
    }
    std::vector<std::string> ids;
    std::vector<std::string> others;
    std::istringstream in(joined);
    for (std::string line; std::getline(in, line);) {
        if (const auto event = Event::parse(line))
            ids.push_back(event->id);
        else
            others.push_back(line);
    }
    EXPECT_EQ(others, std::vector<std::string> {"not an event"});
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(ids[static_cast<std::size_t>(i)], "e" + std::to_string(i));
}
