/*
 * Joins the parts' texts in order, adding no separators and dropping emphasis.
 */
#include "core/TranscriptPart.h"

namespace ferrovel {

std::string plainText(const std::vector<TranscriptPart>& parts)
{
    std::string out;
    for (const TranscriptPart& p : parts)
        out += p.text;
    return out;
}

} // namespace ferrovel
