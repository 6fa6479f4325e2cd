#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace ferrovel {

// Every clip is decoded to this one format, so a script can be joined by copying samples.
struct PcmFormat
{
    static constexpr int rate = 48000;
    static constexpr int channels = 2;
};

// Interleaved float samples of one clip in PcmFormat. Its length is what was actually decoded: container
// durations are wrong for AAC and MP3 padding.
struct PcmClip
{
    std::vector<float> samples;
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / PcmFormat::channels; }
};

// A file without any audio stream is not an error: the clip is skipped without a word.
struct NoAudio
{
};

// The error text says what went wrong, for the log.
struct DecodeError
{
    std::string description;
};

using DecodeResult = std::variant<PcmClip, NoAudio, DecodeError>;

DecodeResult decodeClip(const std::filesystem::path& file);

} // namespace ferrovel
