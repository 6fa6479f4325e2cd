/*
 * Checks every recording built for the application. For each clip name the file's WAVE header is
 * read directly for its channel count and rate, and the file is decoded with decodeClip. RMS and
 * peak come from the float samples, and each clip's RMS level in decibels is then compared with
 * the median over all clips. The test is skipped unless FERROVEL_CLIPS_DIR names a folder holding
 * the .made marker.
 */
#include "core/AnnouncementBuilder.h"
#include "platform/ClipDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace ferrovel;
namespace fs = std::filesystem;

namespace {

struct WavFormat
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
};

// Reads the format chunk of a RIFF WAVE file; nothing when the file is not one.
std::optional<WavFormat> readWavFormat(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char riff[12];
    // The first 12 bytes are the RIFF tag, the total size and the WAVE form type.
    if (!in.read(riff, 12) || std::string(riff, 4) != "RIFF" || std::string(riff + 8, 4) != "WAVE")
        return std::nullopt;
    char header[8];
    while (in.read(header, 8)) {
        // The chunk size is the little-endian 32-bit value in bytes 4 to 7 of the chunk header.
        const auto size = static_cast<std::uint32_t>(static_cast<unsigned char>(header[4]))
            | static_cast<std::uint32_t>(static_cast<unsigned char>(header[5])) << 8
            | static_cast<std::uint32_t>(static_cast<unsigned char>(header[6])) << 16
            | static_cast<std::uint32_t>(static_cast<unsigned char>(header[7])) << 24;
        if (std::string(header, 4) == "fmt ") {
            unsigned char fmt[16];
            // Only the first 16 bytes of the format chunk are needed: channels at offset 2, sample
            // rate at 4 and bits per sample at 14, all little-endian.
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16))
                return std::nullopt;
            WavFormat f;
            f.channels = fmt[2] | fmt[3] << 8;
            f.rate
                = static_cast<int>(fmt[4] | fmt[5] << 8 | fmt[6] << 16 | static_cast<unsigned>(fmt[7]) << 24);
            f.bits = fmt[14] | fmt[15] << 8;
            return f;
        }
        // Chunks are padded to an even length, so a chunk of size 7 is skipped as 8 bytes.
        in.seekg(size + (size & 1), std::ios::cur);
    }
    return std::nullopt;
}

double dB(double amplitude)
{
    // The floor keeps log10 away from zero, so pure silence gives -240 dB instead of minus
    // infinity.
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

} // namespace

// The shipped recordings: one per clip name, one format, none silent or clipped, all equally loud.
TEST(ClipFiles, everyClipNameHasAnEvenRecording)
{
    const char* env = std::getenv("FERROVEL_CLIPS_DIR");
    const fs::path dir = env ? fs::path(env) : fs::path();
    if (dir.empty() || !fs::exists(dir / ".made"))
        GTEST_SKIP() << "this build makes no clips (FERROVEL_CLIPS is off)";

    const auto names = AnnouncementBuilder::allClipNames();
    ASSERT_EQ(names.size(), 82u);
    std::map<std::string, double> rmsDb;
    std::optional<int> rate;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const fs::path file = dir / (name + ".wav");
        const auto format = readWavFormat(file);
        ASSERT_TRUE(format) << "no WAV file";
        EXPECT_TRUE(format->channels == 1 || format->channels == 2);
        // The first clip fixes the rate that every other clip must match.
        if (!rate)
            rate = format->rate;
        EXPECT_EQ(format->rate, *rate);

        const DecodeResult decoded = decodeClip(file);
        ASSERT_TRUE(std::holds_alternative<PcmClip>(decoded));
        const auto& samples = std::get<PcmClip>(decoded).samples;
        double sum = 0, peak = 0;
        for (float s : samples) {
            sum += static_cast<double>(s) * s;
            peak = std::max(peak, static_cast<double>(std::abs(s)));
        }
        const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
        EXPECT_GT(dB(rms), -40.0) << "silent";
        EXPECT_LT(peak, 0.99) << "clipped";
        rmsDb[name] = dB(rms);
    }
    std::vector<double> levels;
    for (const auto& [name, level] : rmsDb)
        levels.push_back(level);
    // nth_element only places the middle element; with 82 levels that is index 41, the upper of
    // the two middle values.
    std::nth_element(
        levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    const double median = levels[levels.size() / 2];
    // Six decibels is about a factor of two in amplitude either way from the median.
    for (const auto& [name, level] : rmsDb)
        EXPECT_LE(std::abs(level - median), 6.0)
            << name << " is " << level << " dB against a median of " << median;
}
