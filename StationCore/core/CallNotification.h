#pragma once

#include "core/Candidate.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel {

// The text of the silent notification that stands in for a batch of calls held while the microphone is
// busy: a title saying what kind of call it is and the sentence the voice would have spoken.
namespace CallNotification {

// Every notification carries this identifier, so a new one replaces the last instead of piling up.
inline constexpr std::string_view identifier = "ferrovel.silent-call";

struct Content
{
    std::string title;
    std::string body;

    bool operator==(const Content&) const = default;
};

// Nothing for an empty batch.
std::optional<Content> content(const std::vector<Candidate>& batch);

} // namespace CallNotification

} // namespace ferrovel
