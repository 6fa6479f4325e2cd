#include "platform/StationLog.h"

#include "platform/FileUtil.h"
#include "platform/StationPaths.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrovel {

namespace {

Ms systemNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t floorSecond(Ms wallMs)
{
    return wallMs / 1000 - (wallMs % 1000 < 0 ? 1 : 0);
}

} // namespace

StationLog::StationLog(std::filesystem::path url, WallClock now)
    : url_(std::move(url))
    , now_(now ? std::move(now) : WallClock(systemNow))
{
}

StationLog::~StationLog()
{
    close();
}

StationLog& StationLog::shared()
{
    static StationLog log(StationPaths::logFile());
    return log;
}

std::string StationLog::timestamp(Ms wallMs)
{
    // Floor, so that a time just before the epoch is not rounded up into the next second.
    std::time_t seconds = static_cast<std::time_t>(floorSecond(wallMs));
    std::tm utc {};
    if (::gmtime_r(&seconds, &utc) == nullptr)
        return "1970-01-01T00:00:00Z";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

void StationLog::write(std::string_view message)
{
    std::lock_guard guard(lock_);
    const Ms now = now_();
    const std::int64_t second = floorSecond(now);
    if (stamp_.empty() || second != stampSecond_) {
        stamp_ = timestamp(now);
        stampSecond_ = second;
    }
    std::string line;
    line.reserve(stamp_.size() + message.size() + 2);
    line += stamp_;
    line += ' ';
    line += message;
    line += '\n';

    if (holds_ > 0) {
        held_ += line;
        heldSecond_ = second;
        if (held_.size() >= holdBytes) {
            put(held_, second);
            held_.clear();
        }
        return;
    }
    put(line, second);
}

void StationLog::put(const std::string& lines, std::int64_t second)
{
    if (fd_ >= 0 && !stillInPlace(second))
        close();
    if (fd_ < 0) {
        if (const char* why = open()) {
            if (*why)
                toStandardError(lines, why);
            return;
        }
        checkedSecond_ = second;
    }
    files::writeAll(fd_, lines);
}

StationLog::Hold::Hold(StationLog& log)
    : log_(log)
{
    std::lock_guard guard(log_.lock_);
    ++log_.holds_;
}

StationLog::Hold::~Hold()
{
    std::lock_guard guard(log_.lock_);
    if (--log_.holds_ > 0 || log_.held_.empty())
        return;
    log_.put(log_.held_, log_.heldSecond_);
    log_.held_.clear();
}

bool StationLog::stillInPlace(std::int64_t second)
{
    struct stat held = {};
    if (::fstat(fd_, &held) != 0 || held.st_nlink == 0)
        return false;
    if (second == checkedSecond_)
        return true;
    checkedSecond_ = second;
    struct stat named = {};
    return ::lstat(url_.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

const char* StationLog::open()
{
    files::makeFolders(url_.parent_path());
    // Opening with O_APPEND | O_CREAT covers both an existing file and a missing one. O_NONBLOCK keeps a
    // FIFO put in the log's place from blocking the writer; only a regular file is written. O_NOFOLLOW:
    // a link there could name any file of the user's (a .bashrc would run our lines as commands).
    const int fd
        = ::open(url_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == ELOOP ? "is a symbolic link" : "";
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return "is not a regular file";
    }
    fd_ = fd;
    return nullptr;
}

void StationLog::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void StationLog::toStandardError(const std::string& line, const char* why)
{
    // Once the reason, then each line that did not go to the file.
    if (!toldWhy_) {
        toldWhy_ = true;
        const std::string reason = "ferrovel: the log " + url_.string() + " " + why
            + ", so it is left alone and the log goes here\n";
        (void)!::write(STDERR_FILENO, reason.data(), reason.size());
    }
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

void StationLog::trimIfLarge()
{
    std::lock_guard guard(lock_);
    // The size is the opened file's own: never a link's target (emptying that would lose the user's file).
    const int fd = ::open(url_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        (void)::ftruncate(fd, 0);
    ::close(fd);
}

} // namespace ferrovel
