#include "core/LineSplitter.h"

namespace ferrovel {

std::vector<std::string> LineSplitter::push(std::string_view chunk)
{
    std::vector<std::string> lines;
    // The buffered tail holds no line feed, so only the new chunk needs scanning.
    std::size_t pos = 0;
    if (skipping_) {
        const auto lf = chunk.find('\n');
        if (lf == std::string_view::npos)
            return lines;
        skipping_ = false;
        pos = lf + 1;
    }
    for (std::size_t lf = chunk.find('\n', pos); lf != std::string_view::npos; lf = chunk.find('\n', pos)) {
        const std::string_view piece = chunk.substr(pos, lf - pos);
        if (buffer_.empty()) {
            if (!piece.empty())
                lines.emplace_back(piece);
        } else {
            buffer_.append(piece);
            lines.push_back(std::move(buffer_));
            buffer_.clear();
        }
        pos = lf + 1;
    }
    buffer_.append(chunk.substr(pos));
    if (buffer_.size() > maxPartialBytes) {
        buffer_.clear();
        buffer_.shrink_to_fit();
        skipping_ = true;
    }
    return lines;
}

void LineSplitter::reset()
{
    buffer_.clear();
    buffer_.shrink_to_fit();
    skipping_ = false;
}

} // namespace ferrovel
