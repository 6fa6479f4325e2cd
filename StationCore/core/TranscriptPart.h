#pragma once

#include <string>
#include <vector>

namespace ferrovel {

// A piece of what the voice says, with its own spaces and punctuation. The number word of a platform or
// agent is emphasized; the ticker sets it apart.
struct TranscriptPart
{
    std::string text;
    bool emphasized = false;

    bool operator==(const TranscriptPart&) const = default;
};

// The plain sentence of a list of parts: their texts joined as they stand, emphasis dropped.
std::string plainText(const std::vector<TranscriptPart>& parts);

} // namespace ferrovel
