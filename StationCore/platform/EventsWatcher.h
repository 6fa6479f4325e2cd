#pragma once

#include "core/Event.h"
#include "core/LineSplitter.h"
#include "core/Time.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace ferrovel {

// Tails the events file: bytes appended after start() are split into lines and handed over in file order,
// either parsed, the accepted events one by one, or as text, one batch of whole lines per chunk read (at
// most readChunk bytes), for a receiver that parses each line as it applies it, so that a flood's events
// never wait all at once in memory (an event takes four times the bytes of its line). The file may be
// emptied, deleted, replaced (renamed over) or missing; what it held when watching began is never
// delivered.
//
// All file work runs on one worker thread of its own, which wakes on inotify (the file and its folder) and
// on a rare safety poll, or once a second when there are no change notifications. The handler runs on that
// thread.
class EventsWatcher
{
public:
    using Handler = std::function<void(Event)>;
    // Complete non-empty lines, each ended by a line feed, not yet parsed.
    using LinesHandler = std::function<void(std::string lines)>;

    struct Options
    {
        // Off leaves only the one-second poll, to show that it alone keeps up (tests and the latency
        // probe); the application always keeps it on.
        bool changeNotifications = true;
        // A handler that passes batches on to another thread can have the worker wait while this many are
        // on their way, so that a flood is read as fast as it is handled rather than held in memory all
        // at once. The receiver calls batchHandled() for each. 0: the worker never waits.
        int maxBatchesInFlight = 0;
    };

    // Without change notifications the file is polled this often; with them, the poll is only a safety net
    // for what inotify cannot see (a folder that comes back, a mode change on it), and runs rarely.
    static constexpr Ms pollIntervalMs = 1000;
    static constexpr Ms safetyPollMs = 30'000;
    static constexpr std::size_t readChunk = 64 * 1024;
    // A file larger than this when watching begins is emptied, since nothing else ever shortens it. A
    // symbolic link at the path is read through but never emptied: its target is not ours.
    static constexpr std::uintmax_t maxStartBytes = 1'000'000;

    EventsWatcher(std::filesystem::path url, LinesHandler onLines, Options options);
    EventsWatcher(std::filesystem::path url, Handler onEvent, Options options);
    EventsWatcher(std::filesystem::path url, Handler onEvent)
        : EventsWatcher(std::move(url), std::move(onEvent), Options {})
    {
    }
    // Stops the watcher. Must not run on the watcher's own thread (from inside onEvent).
    ~EventsWatcher();

    EventsWatcher(const EventsWatcher&) = delete;
    EventsWatcher& operator=(const EventsWatcher&) = delete;

    // Where the watcher says why it left something alone; without one, the station log. Set before start().
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
    // Asks start-up to hand over the recent part of what the file already holds: every complete line whose
    // event time is at or after since, in file order, in one call on the worker thread, before any line
    // appended later reaches onEvent. Each byte is still read once as history or once as news, never both.
    // The call comes even when there is nothing to hand over. Set before start().
    using HistoryHandler = std::function<void(std::vector<Event>)>;
    void setHistory(Ms since, HistoryHandler onHistory)
    {
        historySince_ = since;
        onHistory_ = std::move(onHistory);
    }
    // The most history start-up reads back from the end of the file; older lines are left alone.
    static constexpr std::uint64_t maxHistoryBytes = 16 * 1024 * 1024;
    // Starts the worker and returns at once; the worker creates the folder and the file when missing,
    // empties an oversized file and skips what is there. A watcher starts once.
    void start();
    // True once start-up has skipped the existing content: every line appended from then on is delivered.
    bool isWatching() const { return watching_.load(); }
    // Ends watching: no onEvent call begins after it returns, the thread is joined and every descriptor
    // closed. Called from inside onEvent, it only asks the worker to finish after that call.
    void stop();
    // Makes the worker poll at once, as its timer does.
    void pollSoon();
    // One batch of a watcher with maxBatchesInFlight has been handled; any thread. Its text, handed back,
    // holds the next batch: memory already resident costs a flood no page faults.
    void batchHandled(std::string spent = {});
    // How many polls have finished: a caller that saw it move after a change knows the change was looked at.
    std::uint64_t pollCount() const { return polls_.load(); }

    const std::filesystem::path& url() const { return url_; }

private:
    void run();
    void startUp();
    void poll();
    void openFile(bool skipToEnd);
    bool openReader();
    void readNew();
    void readHistory();
    std::optional<std::uint64_t> historyStart(std::uint64_t end);
    bool readAt(std::uint64_t at, std::string& into, std::size_t count);
    void closeFile();
    void watchFolder();
    bool drainNotifications();
    void log(const std::string& message) const;
    void wake();
    // Waits while maxBatchesInFlight batches are on their way; false when stopping.
    bool waitForRoom();
    // An empty buffer for a batch of up to bytes, resident: a spare one handed back, or a new one.
    std::string batchBuffer(std::size_t bytes);
    void makeBuffersResident();

    const std::filesystem::path url_;
    const Handler onEvent_;
    const LinesHandler onLines_;
    const Options options_;
    std::function<void(const std::string&)> log_;
    Ms historySince_ = 0;
    HistoryHandler onHistory_;

    std::thread thread_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_ {false};
    std::atomic<bool> pollRequested_ {false};
    std::atomic<bool> watching_ {false};
    std::atomic<std::uint64_t> polls_ {0};
    std::atomic<int> inFlight_ {0};
    bool started_ = false;
    // Batch buffers handed back by the receiver, kept for the next batches; a few are made at start-up, so
    // that the first flood after it finds them resident as well.
    static constexpr std::size_t spareBatches = 3;
    // A batch holds a chunk and the start of its first line, read with the chunk before.
    static constexpr std::size_t batchBytes = readChunk + 4096;
    std::mutex spareMutex_;
    std::vector<std::string> spare_;

    // Worker-thread state. The identity (device, inode, held by an O_PATH anchor) stands for the file
    // being tailed even while it cannot be read; reader is a read descriptor on that inode when it can.
    int anchor_ = -1;
    bool haveIdentity_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool isRegular_ = false;
    int reader_ = -1;
    std::uint64_t offset_ = 0;
    // What is read goes here first; kept for the watcher's life (see spare_).
    std::unique_ptr<char[]> chunk_;
    LineSplitter splitter_;
    int inotifyFd_ = -1;
    int folderWatch_ = -1;
    int fileWatch_ = -1;
};

} // namespace ferrovel
