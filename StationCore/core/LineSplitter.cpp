#include "core/LineSplitter.h"

namespace ferrovel {

template<typename OnLine>
void LineSplitter::split(std::string_view chunk, OnLine onLine)
{
    // The buffered tail holds no line feed, so only the new chunk needs scanning.
    std::size_t pos = 0;
    if (skipping_) {
        const auto lf = chunk.find('\n');
        if (lf == std::string_view::npos)
            return;
        skipping_ = false;
        pos = lf + 1;
    }
    for (std::size_t lf = chunk.find('\n', pos); lf != std::string_view::npos; lf = chunk.find('\n', pos)) {
        const std::string_view piece = chunk.substr(pos, lf - pos);
        if (buffer_.empty()) {
            if (!piece.empty())
                onLine(piece);
        } else {
            buffer_.append(piece);
            onLine(std::string_view(buffer_));
            // A long line joined from many chunks does not keep its memory.
            buffer_ = std::string();
        }
        pos = lf + 1;
    }
    buffer_.append(chunk.substr(pos));
    if (buffer_.size() > maxPartialBytes) {
        buffer_.clear();
        buffer_.shrink_to_fit();
        skipping_ = true;
    }
}

std::vector<std::string> LineSplitter::push(std::string_view chunk)
{
    std::vector<std::string> lines;
    split(chunk, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void LineSplitter::push(std::string_view chunk, std::string& lines)
{
    // A chunk of whole lines with no blank one among them, the usual case by far, is copied in one piece
    // after the start of its first line: a flood's chunk of hundreds of lines costs one copy, not one each.
    const std::size_t last = chunk.rfind('\n');
    if (!skipping_ && last != std::string_view::npos && (!buffer_.empty() || chunk.front() != '\n')
        && chunk.substr(0, last + 1).find("\n\n") == std::string_view::npos) {
        lines.append(buffer_).append(chunk.substr(0, last + 1));
        buffer_ = std::string(chunk.substr(last + 1));
        if (buffer_.size() > maxPartialBytes) {
            buffer_ = std::string();
            skipping_ = true;
        }
        return;
    }
    split(chunk, [&](std::string_view line) { lines.append(line).push_back('\n'); });
}

void LineSplitter::reset()
{
    buffer_.clear();
    buffer_.shrink_to_fit();
    skipping_ = false;
}

} // namespace ferrovel
