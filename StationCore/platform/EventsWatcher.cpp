#include "platform/EventsWatcher.h"

#include "platform/FileUtil.h"
#include "platform/MemoryRelease.h"
#include "platform/StationLog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrovel {

namespace {

// The file's own changes: appends and truncation (modify), permission and link-count changes (attrib),
// and its removal or renaming.
constexpr std::uint32_t fileMask = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// The folder's entries: the file created, deleted, renamed away or renamed over, or its mode changed
// while it cannot be watched itself; and the folder itself going away.
constexpr std::uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

Ms monotonicNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

EventsWatcher::EventsWatcher(std::filesystem::path url, LinesHandler onLines, Options options)
    : url_(std::move(url))
    , onLines_(std::move(onLines))
    , options_(options)
{
}

EventsWatcher::EventsWatcher(std::filesystem::path url, Handler onEvent, Options options)
    : url_(std::move(url))
    , onEvent_(std::move(onEvent))
    , options_(options)
{
}

EventsWatcher::~EventsWatcher()
{
    stop();
    if (thread_.joinable())
        thread_.join();
    closeIfOpen(wakeFd_);
}

void EventsWatcher::start()
{
    // A stopped watcher stays stopped: its owner makes a new one.
    if (started_ || stopping_.load())
        return;
    started_ = true;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return;
    thread_ = std::thread([this] { run(); });
}

void EventsWatcher::wake()
{
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        (void)::write(wakeFd_, &one, sizeof one);
    }
}

void EventsWatcher::stop()
{
    stopping_.store(true);
    wake();
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
        return;
    thread_.join();
    closeIfOpen(wakeFd_);
}

void EventsWatcher::pollSoon()
{
    pollRequested_.store(true);
    wake();
}

void EventsWatcher::batchHandled(std::string spent)
{
    // Only buffers of a usual batch's size are kept: one grown for a very long line goes.
    if (spent.capacity() >= batchBytes && spent.capacity() <= 2 * batchBytes) {
        spent.clear();
        const std::scoped_lock lock(spareMutex_);
        if (spare_.size() < spareBatches)
            spare_.push_back(std::move(spent));
    }
    if (inFlight_.fetch_sub(1) == options_.maxBatchesInFlight)
        wake();
}

std::string EventsWatcher::batchBuffer(std::size_t bytes)
{
    std::string buffer;
    {
        const std::scoped_lock lock(spareMutex_);
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (buffer.capacity() >= bytes)
        return buffer;
    buffer.reserve(std::max(bytes, batchBytes));
    populateForWriting(buffer.data(), buffer.capacity());
    return buffer;
}

void EventsWatcher::makeBuffersResident()
{
    // Written once here, not only made resident: on some virtual machines the host backs a page only when
    // it is first written, which costs several microseconds a page on top of the guest's own fault.
    chunk_ = std::make_unique<char[]>(readChunk);
    if (!onLines_)
        return;
    std::vector<std::string> made;
    for (std::size_t i = 0; i < spareBatches; ++i) {
        std::string buffer;
        buffer.resize(batchBytes);
        buffer.clear();
        made.push_back(std::move(buffer));
    }
    const std::scoped_lock lock(spareMutex_);
    for (std::string& buffer : made)
        spare_.push_back(std::move(buffer));
}

bool EventsWatcher::waitForRoom()
{
    if (options_.maxBatchesInFlight <= 0)
        return !stopping_.load();
    bool woken = false;
    while (!stopping_.load() && inFlight_.load() >= options_.maxBatchesInFlight) {
        pollfd fd = {wakeFd_, POLLIN, 0};
        if (::poll(&fd, 1, -1) > 0 && (fd.revents & POLLIN)) {
            std::uint64_t count = 0;
            (void)::read(wakeFd_, &count, sizeof count);
            woken = true;
        }
    }
    // The wake-up taken here may have been a poll asked for: leave it for the main loop.
    if (woken && pollRequested_.load())
        wake();
    return !stopping_.load();
}

void EventsWatcher::run()
{
    ::pthread_setname_np(::pthread_self(), "events-watcher");
    if (options_.changeNotifications)
        inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);

    makeBuffersResident();
    startUp();
    watching_.store(true);

    const Ms interval = inotifyFd_ >= 0 ? safetyPollMs : pollIntervalMs;
    Ms nextTick = monotonicNow() + interval;
    while (!stopping_.load()) {
        const Ms wait = nextTick - monotonicNow();
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
        const int ready = ::poll(fds, inotifyFd_ >= 0 ? 2 : 1, wait > 0 ? static_cast<int>(wait) : 0);
        if (ready < 0 && errno != EINTR)
            break;
        bool due = false;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count = 0;
            (void)::read(wakeFd_, &count, sizeof count);
            if (stopping_.load())
                break;
            due = pollRequested_.exchange(false);
        }
        if (ready > 0 && inotifyFd_ >= 0 && (fds[1].revents & POLLIN))
            due = drainNotifications() || due;
        const Ms now = monotonicNow();
        if (now >= nextTick) {
            due = true;
            // A repeating timer: the next firing keeps the rhythm unless the worker fell behind.
            nextTick += interval;
            if (nextTick <= now)
                nextTick = now + interval;
        }
        if (due) {
            poll();
            polls_.fetch_add(1);
        }
    }

    closeFile();
    closeIfOpen(inotifyFd_);
    folderWatch_ = -1;
}

void EventsWatcher::startUp()
{
    files::makeFolders(url_.parent_path());
    // Never truncating, so that a line a hook writes meanwhile is not lost; O_NONBLOCK so that a FIFO at
    // the path cannot block the worker; O_NOFOLLOW so that neither creating nor emptying reaches through
    // a link to a file that is not ours.
    const int created = ::open(url_.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (created < 0 && errno == ELOOP)
        log("events file " + url_.string()
            + " is a symbolic link: read through it, never created or emptied through it");
    watchFolder();
    openFile(true);
    if (onHistory_)
        readHistory();
    if (created >= 0) {
        struct stat st = {};
        if (::fstat(created, &st) == 0 && S_ISREG(st.st_mode)
            && static_cast<std::uintmax_t>(st.st_size) > maxStartBytes) {
            // Its recent part has been read; what a hook appended meanwhile is news, delivered before the
            // file is emptied.
            readNew();
            if (::ftruncate(created, 0) == 0 && haveIdentity_ && st.st_dev == device_
                && st.st_ino == inode_) {
                offset_ = 0;
                splitter_.reset();
            }
        }
        ::close(created);
    }
}

bool EventsWatcher::readAt(std::uint64_t at, std::string& into, std::size_t count)
{
    into.resize(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(reader_, into.data() + got, count - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Where the recent part begins: stepping back from the end a chunk at a time, the first whole line of each
// chunk tells how old that part of the file is. Lines from several shells may be a little out of order;
// the caller still checks every line's time.
std::optional<std::uint64_t> EventsWatcher::historyStart(std::uint64_t end)
{
    std::uint64_t at = end;
    std::string chunk;
    while (at > 0 && end - at < maxHistoryBytes) {
        const std::uint64_t step = std::min<std::uint64_t>(readChunk, at);
        at -= step;
        if (!readAt(at, chunk, static_cast<std::size_t>(step)))
            return std::nullopt;
        if (at == 0)
            return 0;
        const auto newline = chunk.find('\n');
        if (newline == std::string::npos)
            continue; // one long line: its start lies further back
        const auto next = chunk.find('\n', newline + 1);
        if (next == std::string::npos)
            continue;
        const auto event = Event::parse(std::string_view(chunk).substr(newline + 1, next - newline - 1));
        if (event && event->ts < historySince_)
            return at + newline + 1;
    }
    if (at == 0)
        return 0;
    // Past the limit: begin at the first line boundary after it.
    std::string head;
    for (std::uint64_t probe = at; probe < end; probe += readChunk) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(readChunk, end - probe));
        if (!readAt(probe, head, count))
            return std::nullopt;
        if (const auto newline = head.find('\n'); newline != std::string::npos)
            return probe + newline + 1;
    }
    return end;
}

void EventsWatcher::readHistory()
{
    std::vector<Event> history;
    const std::uint64_t end = offset_;
    const auto start = reader_ >= 0 && end > 0 ? historyStart(end) : std::nullopt;
    if (start) {
        // Only whole lines: a line still being written at the end was skipped with the rest, as before.
        LineSplitter lines;
        std::string chunk;
        for (std::uint64_t at = *start; at < end && !stopping_.load(); at += readChunk) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(readChunk, end - at));
            if (!readAt(at, chunk, count))
                break;
            for (const std::string& line : lines.push(chunk)) {
                if (auto event = Event::parse(line); event && event->ts >= historySince_)
                    history.push_back(std::move(*event));
            }
        }
    }
    onHistory_(std::move(history));
}

void EventsWatcher::log(const std::string& message) const
{
    if (log_)
        log_(message);
    else
        StationLog::shared().write(message);
}

void EventsWatcher::watchFolder()
{
    if (inotifyFd_ < 0 || folderWatch_ >= 0)
        return;
    folderWatch_ = ::inotify_add_watch(inotifyFd_, url_.parent_path().c_str(), folderMask);
}

bool EventsWatcher::drainNotifications()
{
    const std::string name = url_.filename().string();
    bool relevant = false;
    files::drainInotify(inotifyFd_, [&](const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            relevant = true;
            return;
        }
        if (event.wd == folderWatch_) {
            // The folder itself went away: watch whatever folder holds the file once it is back.
            if (event.mask & (IN_MOVE_SELF | IN_DELETE_SELF))
                ::inotify_rm_watch(inotifyFd_, folderWatch_);
            if (event.mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF))
                folderWatch_ = -1;
            // Other entries of the shared folder (the setup file, the application path) do not matter.
            if (event.len == 0 || name == event.name)
                relevant = true;
        } else if (event.wd == fileWatch_) {
            if (event.mask & IN_IGNORED)
                fileWatch_ = -1;
            relevant = true;
        }
    });
    return relevant;
}

void EventsWatcher::closeFile()
{
    closeIfOpen(reader_);
    closeIfOpen(anchor_);
    if (fileWatch_ >= 0 && inotifyFd_ >= 0)
        ::inotify_rm_watch(inotifyFd_, fileWatch_);
    fileWatch_ = -1;
    haveIdentity_ = false;
    isRegular_ = false;
}

void EventsWatcher::openFile(bool skipToEnd)
{
    closeFile();
    // The anchor only holds on to the inode, so that its number cannot be given to a new file while it
    // stands for the tailed one. O_PATH needs no read permission and never blocks, not even on a FIFO.
    anchor_ = ::open(url_.c_str(), O_PATH | O_CLOEXEC);
    struct stat st = {};
    if (anchor_ < 0 || ::fstat(anchor_, &st) != 0) {
        closeIfOpen(anchor_);
        return; // offset and splitter stay: a later open decides
    }
    haveIdentity_ = true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    isRegular_ = S_ISREG(st.st_mode);
    offset_ = skipToEnd && isRegular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
    splitter_.reset();
    if (inotifyFd_ >= 0) {
        watchFolder();
        // Only a regular file is watched itself; a FIFO or a folder at the path is left alone until the
        // folder reports that it was replaced.
        if (isRegular_)
            fileWatch_ = ::inotify_add_watch(inotifyFd_, url_.c_str(), fileMask);
    }
    if (isRegular_)
        openReader();
}

bool EventsWatcher::openReader()
{
    if (reader_ >= 0)
        return true;
    if (!isRegular_)
        return false;
    // Without O_NOATIME every read after an append would set the file's access time (relatime sets it
    // whenever the file changed since the last read): an inode made dirty, and a journal write, for each
    // line a hook writes. Only the file's owner may ask for it; anyone else reads it the usual way.
    int fd = ::open(url_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(url_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    // The path may have been replaced since the identity was taken: read only the file that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != device_ || st.st_ino != inode_) {
        ::close(fd);
        return false;
    }
    reader_ = fd;
    return true;
}

void EventsWatcher::readNew()
{
    if (reader_ < 0)
        return;
    struct stat st = {};
    if (::fstat(reader_, &st) != 0)
        return;
    if (static_cast<std::uint64_t>(st.st_size) < offset_) {
        // Emptied or shortened in place: what is there now is new.
        offset_ = 0;
        splitter_.reset();
    }
    // Nothing appended: the poll of an idle file costs no buffer.
    if (static_cast<std::uint64_t>(st.st_size) == offset_)
        return;
    while (!stopping_.load()) {
        const ssize_t got = ::pread(reader_, chunk_.get(), readChunk, static_cast<off_t>(offset_));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        offset_ += static_cast<std::uint64_t>(got);
        const std::string_view read(chunk_.get(), static_cast<std::size_t>(got));
        if (onEvent_) {
            for (const std::string& line : splitter_.push(read)) {
                if (stopping_.load())
                    return;
                if (auto event = Event::parse(line))
                    onEvent_(std::move(*event));
            }
            continue;
        }
        std::string lines = batchBuffer(read.size() + splitter_.bufferedBytes());
        splitter_.push(read, lines);
        if (lines.empty())
            continue;
        if (!waitForRoom())
            return;
        if (options_.maxBatchesInFlight > 0)
            inFlight_.fetch_add(1);
        onLines_(std::move(lines));
    }
}

void EventsWatcher::poll()
{
    struct stat st = {};
    if (::stat(url_.c_str(), &st) != 0) {
        // A folder that cannot be searched just now hides the file without removing it: wait, and go on
        // from the same offset once it is back, rather than take the old lines for a new file.
        if (errno != ENOENT && errno != ENOTDIR)
            return;
        // Deleted: first whatever was appended before it went, then a fresh empty file read from its start.
        readNew();
        // A dangling link stays dangling: its target is not created.
        const int created
            = ::open(url_.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (created >= 0)
            ::close(created);
        openFile(false);
        return;
    }
    if (!haveIdentity_ || st.st_dev != device_ || st.st_ino != inode_) {
        // Replaced: finish the old file's appended lines, then read the new one from its beginning.
        readNew();
        openFile(false);
        if (!haveIdentity_)
            return;
    }
    if (!isRegular_)
        return; // a folder or a FIFO in the file's place is never read
    if (!openReader())
        return; // unreadable for now: the next poll tries again
    readNew();
}

} // namespace ferrovel
