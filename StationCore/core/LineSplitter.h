#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel {

// Turns appended bytes into complete lines. Only the unterminated tail is kept between pushes, and bytes
// are looked at once: a line is found by scanning each new chunk, never the buffered tail again.
class LineSplitter
{
public:
    // A tail longer than this without a line feed is thrown away, so a writer that never ends a line
    // cannot grow the buffer without bound. The rest of that line, up to its line feed, goes with it:
    // read alone, a line's tail could pass for a line of its own.
    static constexpr std::size_t maxPartialBytes = 1'000'000;

    // Appends a chunk; returns every complete non-empty line now available, in order, without its line
    // feed (a carriage return before it stays).
    std::vector<std::string> push(std::string_view chunk);
    // The same lines, appended to lines each followed by a line feed: one buffer for a chunk's lines
    // rather than a string each.
    void push(std::string_view chunk, std::string& lines);
    void reset();

    std::size_t bufferedBytes() const { return buffer_.size(); }

private:
    // Calls onLine with each complete non-empty line of the chunk, in order.
    template<typename OnLine>
    void split(std::string_view chunk, OnLine onLine);

    std::string buffer_;
    bool skipping_ = false; // inside a line whose start was thrown away
};

} // namespace ferrovel
