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

// What one clip file may cost. Clips come from a folder the user fills, so a file may be anything; these
// bounds keep a broken or hostile file from taking the memory or the time of the whole application.
struct ClipLimits
{
    // Spoken words and chimes last seconds; a minute is far beyond any of them.
    static constexpr int maxSeconds = 60;
    static constexpr std::int64_t maxFrames = std::int64_t {maxSeconds} * PcmFormat::rate;
    // Work is counted, not timed, so the same file always gets the same answer. Every packet taken from the
    // file and every read or probing step inside FFmpeg counts one step. A minute of the densest real clip
    // (Opus in 2.5 ms packets) takes 23,600 steps, of 96 kHz 24-bit stereo PCM 9,400.
    static constexpr std::int64_t maxSteps = 100'000;
    // The resampler's setup grows with the ratio of the rates: a header claiming 200 MHz takes it seconds
    // and half a gigabyte. 768 kHz is the highest rate recordings use.
    static constexpr int maxRate = 768'000;
};

// The error text says what went wrong, for the log.
struct DecodeError
{
    // Which of ClipLimits stopped the decoding, when one did.
    enum class Limit { none, length, work, rate };

    std::string description;
    Limit limit = Limit::none;
};

using DecodeResult = std::variant<PcmClip, NoAudio, DecodeError>;

// A file beyond any of ClipLimits is refused like an unreadable one, not cut short: a file that decodes to
// more than a minute is not a clip, and playing its first minute would help nobody.
// WAV, AIFF and CAF files at the clip rate are read with libsndfile; FFmpeg is opened only for the others.
// Only local files in the five clip containers (MP4/M4A, WAV, AIFF, CAF, MP3) are opened: FFmpeg would
// otherwise take any container it knows, playlists among them, and follow those to other files or the
// network. maxSteps is there for tests that show the work budget on a small file.
DecodeResult decodeClip(const std::filesystem::path& file, std::int64_t maxSteps = ClipLimits::maxSteps);

} // namespace ferrovel
