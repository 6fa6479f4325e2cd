#pragma once

#include "core/Time.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace ferrovel {

// The system's diagnostic log: one UTF-8 line per entry, "2025-01-31T14:05:09Z message\n". Any thread may
// write; the lock keeps lines whole and keeps a trim from cutting one. The file stays open between entries,
// since a flood of events writes thousands of lines a second; it is opened afresh once it has been removed,
// and, checked once a second of the clock, once another file (a rotation's new one, a link) has taken its
// place. No failure ever reaches the caller: an entry the disk refuses is dropped.
class StationLog
{
public:
    // The wall clock in milliseconds since the Unix epoch; tests pass a fixed one.
    using WallClock = std::function<Ms()>;

    explicit StationLog(std::filesystem::path url, WallClock now = {});
    ~StationLog();
    StationLog(const StationLog&) = delete;
    StationLog& operator=(const StationLog&) = delete;

    // While a hold lasts, lines wait in memory (in order, from any thread) and reach the file together
    // when the last hold ends, or sooner once they fill holdBytes: a batch of events then costs one write
    // instead of one per line. A hold is for work that ends within moments, never for a session.
    class Hold
    {
    public:
        explicit Hold(StationLog& log);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        StationLog& log_;
    };
    static constexpr std::size_t holdBytes = 64 * 1024;

    // The process-wide log at StationPaths::logFile(), created on first use.
    static StationLog& shared();

    void write(std::string_view message);
    // Empties the file (which stays) when it holds more than maxBytes; the owner calls it once at start-up.
    void trimIfLarge();

    const std::filesystem::path& url() const { return url_; }

    static constexpr std::uintmax_t maxBytes = 200'000;

    // The time stamp of a line: ISO 8601 in UTC, whole seconds, "Z".
    static std::string timestamp(Ms wallMs);

private:
    // Lines to the file, or, when it cannot take them, to standard error with the reason the first time.
    void put(const std::string& lines, std::int64_t second);
    void toStandardError(const std::string& line, const char* why);
    // Whether the open file is still the one at url_: not removed, and (looked up by name at most once per
    // second of the clock) not replaced.
    bool stillInPlace(std::int64_t second);
    // Opens the file at url_ for appending, or says why it cannot be written.
    const char* open();
    void close();

    bool toldWhy_ = false;
    int holds_ = 0;
    std::string held_;
    std::int64_t heldSecond_ = 0;
    int fd_ = -1;
    std::int64_t checkedSecond_ = 0;
    // The stamp of the last line, reused for every line of the same second.
    std::int64_t stampSecond_ = 0;
    std::string stamp_;
    std::mutex lock_;
    std::filesystem::path url_;
    WallClock now_;
};

} // namespace ferrovel
