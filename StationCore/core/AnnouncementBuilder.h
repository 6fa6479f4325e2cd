#pragma once

#include "core/Candidate.h"
#include "core/Outcome.h"
#include "core/TranscriptPart.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel {

// Turns a batch of calls into a script of clip names, and a script back into its words. The clip names
// are the contract with the clip files: allClipNames() lists every one the builder can produce, and
// parts(of:) gives the words each recording must say.
namespace AnnouncementBuilder {

inline constexpr std::string_view chimeInfo = "chime-1";
inline constexpr std::string_view chimeAttention = "chime-2";

// The single-call clip of a candidate; nothing without a platform from 1 to 9.
std::optional<std::string> sentenceClip(const Candidate& candidate);

// The group clip for count calls of one outcome ("many" for any count but 2 and 3; waits share one).
std::string mergeClip(Outcome outcome, std::int64_t count);

// The script of a batch told as groups: departures, then failures, then waiting agents. An empty batch
// has an empty script.
std::vector<std::string> merged(const std::vector<Candidate>& batch);

// The script of a batch: a lone call with a sentence clip is chime and sentence, anything else is merged.
std::vector<std::string> plan(const std::vector<Candidate>& batch);

// The words of one clip; nothing for the chimes and for names that are not clip names.
std::optional<std::vector<TranscriptPart>> parts(std::string_view clip);

// The words of a whole script: clips without words are skipped, clips are joined by one space.
std::vector<TranscriptPart> transcript(const std::vector<std::string>& script);

// Every clip name the builder can produce (82), in a fixed order: the chimes, the opener, then the
// sentence clips by kind and platform, then the group clips.
std::vector<std::string> allClipNames();

// The sentence a clip's recording says, as plain text; nothing for the chimes.
std::optional<std::string> clipText(std::string_view clip);

} // namespace AnnouncementBuilder

} // namespace ferrovel
