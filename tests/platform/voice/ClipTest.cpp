#include "DesktopGuard.h"
#include "ManualClock.h"
#include "QtEventLoop.h"
#include "RecordingLog.h"
#include "core/Announcer.h"
#include "platform/ClipDecoder.h"
#include "platform/ClipLibrary.h"
#include "platform/ClipPlayer.h"
#include "platform/Microphone.h"
#include "platform/QtClock.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ferrovel;
using ferrovel::testing::app;
using ferrovel::testing::RecordingLog;
using ferrovel::testing::runUntil;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

fs::path fixtures()
{
    const char* dir = std::getenv("FERROVEL_FIXTURES");
    return dir ? fs::path(dir) : fs::path();
}

// A fresh folder per test, removed afterwards.
class TempDir
{
public:
    TempDir()
    {
        std::string templ = (fs::temp_directory_path() / "ferrovel-clips.XXXXXX").string();
        path_ = mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    // Copies a fixture into the folder under a clip's file name.
    fs::path put(const std::string& fixture, const std::string& fileName, const fs::path& sub = {}) const
    {
        fs::create_directories(path_ / sub);
        const fs::path to = path_ / sub / fileName;
        fs::copy_file(fixtures() / fixture, to, fs::copy_options::overwrite_existing);
        return to;
    }

private:
    fs::path path_;
};

constexpr std::int64_t framesOf(double seconds)
{
    return static_cast<std::int64_t>(seconds * PcmFormat::rate + 0.5);
}

} // namespace

TEST(ClipLibrary, searchesFoldersBeforeExtensions)
{
    TempDir dir;
    dir.put("one.mp3", "agent-1.mp3", "user");
    dir.put("one.m4a", "agent-1.m4a", "shipped");
    dir.put("one.m4a", "agent-2.m4a", "shipped");
    dir.put("one.wav", "agent-2.wav", "shipped");
    dir.put("one.wav", "agent-3.wav", "shipped");
    fs::create_directories(dir.path() / "shipped" / "agent-4.m4a"); // a folder is not a clip
    dir.put("one.caf", "agent-4.caf", "shipped");
    const ClipLibrary library {{dir.path() / "user", dir.path() / "missing-folder", dir.path() / "shipped"}};

    EXPECT_EQ(library.url("agent-1"), dir.path() / "user" / "agent-1.mp3");
    EXPECT_EQ(library.url("agent-2"), dir.path() / "shipped" / "agent-2.m4a");
    EXPECT_EQ(library.url("agent-3"), dir.path() / "shipped" / "agent-3.wav");
    EXPECT_EQ(library.url("agent-4"), dir.path() / "shipped" / "agent-4.caf");
    EXPECT_EQ(library.url("agent-5"), std::nullopt);
    EXPECT_EQ(library.url("../shipped/agent-3"), std::nullopt);
    EXPECT_EQ(library.url(""), std::nullopt);
}

// Durations come from the decoded frames, not the container: AAC keeps encoder padding and MP3 frames are
// padded, so a container-based length would be up to 45 ms long for a one-second clip.
TEST(ClipDecoder, decodesEveryFormatToOneRateWithExactLength)
{
    for (const char* file : {"one.wav", "one.m4a", "one.mp3", "one.aiff", "one.caf", "stereo.wav"}) {
        SCOPED_TRACE(file);
        DecodeResult result = decodeClip(fixtures() / file);
        ASSERT_TRUE(std::holds_alternative<PcmClip>(result));
        const PcmClip& clip = std::get<PcmClip>(result);
        EXPECT_NEAR(static_cast<double>(clip.frames()), framesOf(1.0), 0.002 * PcmFormat::rate);
        float peak = 0;
        for (float s : clip.samples)
            peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.05f);
    }
    const DecodeResult two = decodeClip(fixtures() / "two.wav");
    ASSERT_TRUE(std::holds_alternative<PcmClip>(two));
    EXPECT_EQ(std::get<PcmClip>(two).frames(), framesOf(2.0));
}

TEST(ClipDecoder, reportsBrokenFilesAndFilesWithoutSound)
{
    for (const char* file : {"empty.wav", "truncated.m4a", "text.mp3", "no-such-file.wav"}) {
        SCOPED_TRACE(file);
        const DecodeResult result = decodeClip(fixtures() / file);
        ASSERT_TRUE(std::holds_alternative<DecodeError>(result));
        EXPECT_FALSE(std::get<DecodeError>(result).description.empty());
    }
    EXPECT_TRUE(std::holds_alternative<NoAudio>(decodeClip(fixtures() / "picture.m4a")));
}

namespace {

// A 48 kHz stereo IEEE float WAV of `samples`, which the decoder takes at its own rate.
void writeFloatWav(const fs::path& path, const std::vector<float>& samples)
{
    const auto u32 = [](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const auto u16 = [](std::string& out, std::uint16_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>(v >> 8);
    };
    const auto data = static_cast<std::uint32_t>(samples.size() * sizeof(float));
    std::string out = "RIFF";
    u32(out, 36 + data);
    out += "WAVEfmt ";
    u32(out, 16);
    u16(out, 3); // IEEE float
    u16(out, 2);
    u32(out, 48000);
    u32(out, 48000 * 8);
    u16(out, 8);
    u16(out, 32);
    out += "data";
    u32(out, data);
    out.append(reinterpret_cast<const char*>(samples.data()), data);
    std::ofstream(path, std::ios::binary) << out;
}

} // namespace

TEST(ClipDecoder, makesFloatSamplesFiniteAndWithinFullScale)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> samples;
    for (int i = 0; i < 4800; ++i) {
        const float odd[] = {nan, inf, -inf, 1e30f, -1e30f, 0.5f, -0.25f, 1.5f};
        samples.push_back(odd[i % 8]);
    }
    TempDir dir;
    writeFloatWav(dir.path() / "odd.wav", samples);
    const DecodeResult result = decodeClip(dir.path() / "odd.wav");
    ASSERT_TRUE(std::holds_alternative<PcmClip>(result));
    const auto& clip = std::get<PcmClip>(result);
    ASSERT_FALSE(clip.samples.empty());
    bool half = false;
    for (float s : clip.samples) {
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_LE(std::fabs(s), 1.0f);
        half = half || s == 0.5f;
    }
    EXPECT_TRUE(half) << "ordinary samples pass as they are";
}

// Inputs the fuzzer found and files built to hit each limit. Each must be refused for its own reason, which
// also shows the decoding stopped at the limit. The fuzzer's finds (a 15 KB file that once grew its sound to
// 2.5 GB, two 5 KB files that spent seconds resampling a 4 Hz stream) and a NUT file are no clip
// containers at all and are now refused before anything is decoded.
TEST(ClipDecoder, refusesFilesBeyondItsLimits)
{
    const char* findingsDir = std::getenv("FERROVEL_CLIP_FINDINGS");
    ASSERT_NE(findingsDir, nullptr);
    const fs::path findings(findingsDir);
    using Limit = DecodeError::Limit;
    const std::pair<fs::path, Limit> cases[] = {
        {findings / "oom-2.5GB-from-15KB", Limit::none},
        {findings / "slow-16s", Limit::none},
        {findings / "slow-19s", Limit::none},
        {fixtures() / "one-sample-packets.nut", Limit::none},
        {fixtures() / "over-a-minute.wav", Limit::length},
        {fixtures() / "rate-200mhz.wav", Limit::rate},
    };
    for (const auto& [file, limit] : cases) {
        SCOPED_TRACE(file.filename().string());
        ASSERT_TRUE(fs::exists(file));
        const DecodeResult result = decodeClip(file);
        ASSERT_TRUE(std::holds_alternative<DecodeError>(result));
        EXPECT_EQ(std::get<DecodeError>(result).limit, limit);
        EXPECT_FALSE(std::get<DecodeError>(result).description.empty());
    }
    EXPECT_EQ(
        std::get<DecodeError>(decodeClip(fixtures() / "over-a-minute.wav")).description, "longer than 60 s");
    EXPECT_EQ(std::get<DecodeError>(decodeClip(fixtures() / "text.mp3")).limit, Limit::none);
    // The work budget, shown on a genuine clip given a budget of a few steps.
    const DecodeResult starved = decodeClip(fixtures() / "one.wav", 3);
    ASSERT_TRUE(std::holds_alternative<DecodeError>(starved));
    EXPECT_EQ(std::get<DecodeError>(starved).limit, Limit::work);
}

// A minute is the limit itself: a clip of exactly that length is whole, one just longer is skipped and its
// reason logged while the rest of the script plays.
TEST(ClipDecoder, takesAMinuteAndSkipsLongerClips)
{
    const DecodeResult sixty = decodeClip(fixtures() / "sixty.wav");
    ASSERT_TRUE(std::holds_alternative<PcmClip>(sixty));
    EXPECT_EQ(std::get<PcmClip>(sixty).frames(), ClipLimits::maxFrames);

    TempDir dir;
    dir.put("over-a-minute.wav", "agent-1.wav");
    dir.put("two.wav", "agent-2.wav");
    RecordingLog log;
    QtClock clock;
    ClipPlayer player(ClipLibrary {{dir.path()}}, log, clock);
    const auto composition = player.compose({"agent-1", "agent-2"});
    EXPECT_EQ(composition.frames, framesOf(2.0 + 0.04));
    EXPECT_THAT(log.lines(), ElementsAre("clip failed: agent-1: longer than 60 s"));
}

TEST(ClipPlayer, composesClipsWithPausesAfterEachClip)
{
    TempDir dir;
    dir.put("one.wav", "chime-2.wav");
    dir.put("two.wav", "agent-3.wav");
    RecordingLog log;
    QtClock clock;
    ClipPlayer player(ClipLibrary {{dir.path()}}, log, clock);

    const ClipPlayer::Composition both = player.compose({"chime-2", "agent-3"});
    EXPECT_EQ(both.frames, framesOf(1.0 + 0.25 + 2.0 + 0.04));
    EXPECT_NEAR(both.seconds(), 3.29, 1e-9);
    EXPECT_EQ(both.samples.size(), static_cast<std::size_t>(both.frames) * PcmFormat::channels);
    // The chime's pause is silent; the sentence starts right after it.
    const auto at
        = [&](double seconds) { return both.samples[static_cast<std::size_t>(framesOf(seconds)) * 2]; };
    EXPECT_EQ(at(1.1), 0.0f);
    EXPECT_EQ(at(1.2), 0.0f);
    EXPECT_TRUE(log.lines().empty());

    // A missing chime adds neither sound nor pause.
    const ClipPlayer::Composition alone = player.compose({"chime-1", "agent-3"});
    EXPECT_EQ(alone.frames, framesOf(2.0 + 0.04));
    EXPECT_THAT(log.lines(), ElementsAre("clip missing: chime-1"));
}

TEST(ClipPlayer, skipsBrokenClipsAndPlaysTheRest)
{
    TempDir dir;
    dir.put("one.wav", "chime-2.wav");
    dir.put("empty.wav", "agent-1.wav");
    dir.put("truncated.m4a", "agent-2.m4a");
    dir.put("text.mp3", "agent-3.mp3");
    dir.put("picture.m4a", "agent-4.m4a");
    dir.put("two.wav", "agent-5.wav");
    RecordingLog log;
    QtClock clock;
    ClipPlayer player(ClipLibrary {{dir.path()}}, log, clock);

    const auto composition
        = player.compose({"chime-2", "agent-1", "agent-2", "agent-3", "agent-4", "agent-9", "agent-5"});
    EXPECT_EQ(composition.frames, framesOf(1.0 + 0.25 + 2.0 + 0.04));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[0], StartsWith("clip failed: agent-1: "));
    EXPECT_THAT(lines[1], StartsWith("clip failed: agent-2: "));
    EXPECT_THAT(lines[2], StartsWith("clip failed: agent-3: "));
    EXPECT_EQ(lines[3], "clip missing: agent-9");
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(lines[i].size(), std::string("clip failed: agent-1: ").size()) << "a reason follows";
}

TEST(ClipPlayer, playsNothingWhenNoClipExists)
{
    TempDir dir;
    RecordingLog log;
    QtClock clock;
    ClipPlayer player(ClipLibrary {{dir.path()}}, log, clock);
    bool done = false;
    player.play({"chime-2", "agent-3"}, [&](PlayOutcome) { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_THAT(log.lines(), ElementsAre("clip missing: chime-2", "clip missing: agent-3"));
}

// play() only looks the clips up: decoding happens on the player's worker, and what it found comes back
// to the main thread on a later turn of the loop, logged in the script's order.
TEST(ClipPlayer, decodesOffTheCallingThreadAndReportsInScriptOrder)
{
    app();
    TempDir dir;
    dir.put("empty.wav", "agent-1.wav");
    dir.put("picture.m4a", "agent-2.m4a");
    RecordingLog log;
    QtClock clock;
    ClipPlayer player(ClipLibrary {{dir.path()}}, log, clock);
    bool done = false;
    player.play({"agent-1", "agent-9", "agent-2"}, [&](PlayOutcome) { done = true; });
    EXPECT_FALSE(done);
    EXPECT_TRUE(player.isPlaying()) << "a script being decoded counts as playing";
    EXPECT_TRUE(log.lines().empty()) << "nothing was decoded during the call";

    EXPECT_TRUE(ferrovel::testing::runUntil([&] { return done; }));
    EXPECT_FALSE(player.isPlaying());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], StartsWith("clip failed: agent-1: "));
    EXPECT_EQ(lines[1], "clip missing: agent-9");
}

namespace {

// Sound plays in real time, so a whole script may keep the loop busier than elsewhere.
constexpr int playLimitMs = 20000;

void runUntil(const bool& done)
{
    ferrovel::testing::runUntil([&] { return done; }, playLimitMs);
}

// parecord on the null sink's monitor, for as long as this object lives.
class MonitorRecording
{
public:
    explicit MonitorRecording(fs::path file)
        : file_(std::move(file))
    {
        const std::string sink = ferrovel::testing::shell("pactl get-default-sink | tr -d '\\n'");
        pid_ = fork();
        if (pid_ == 0) {
            const std::string device = "--device=" + sink + ".monitor";
            execlp("parecord", "parecord", device.c_str(), "--raw", "--format=float32le", "--rate=48000",
                "--channels=2", "--latency-msec=20", file_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Play only once the recording stream exists, or the start of the sound is lost.
        for (int i = 0; i < 500; ++i) {
            if (!ferrovel::testing::shell("pactl list short source-outputs").empty())
                return;
            usleep(10'000);
        }
        ADD_FAILURE() << "parecord did not start";
    }
    ~MonitorRecording() { stop(); }

    // Stops recording and returns the left channel.
    std::vector<float> stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGINT);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::ifstream in(file_, std::ios::binary);
        std::vector<float> left;
        float frame[2];
        while (in.read(reinterpret_cast<char*>(frame), sizeof frame))
            left.push_back(frame[0]);
        return left;
    }

private:
    fs::path file_;
    pid_t pid_ = -1;
};

struct Heard
{
    double seconds = 0;
    double rms = 0;
};

// The span from the first to the last sample above the noise floor, and the loudness inside it.
Heard measure(const std::vector<float>& samples)
{
    constexpr float floor = 0.005f;
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > floor) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= samples.size())
        return {};
    double sum = 0;
    for (std::size_t i = first; i <= last; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return {static_cast<double>(last + 1 - first) / 48000.0,
        std::sqrt(sum / static_cast<double>(last + 1 - first))};
}

// Plays the script through the real sound server while recording what comes out.
Heard playAndRecord(ClipPlayer& player, const std::vector<std::string>& script, const fs::path& recording)
{
    MonitorRecording recorder(recording);
    bool done = false;
    player.play(script, [&](PlayOutcome) { done = true; });
    runUntil(done);
    EXPECT_TRUE(done);
    return measure(recorder.stop());
}

fs::path generatedClips()
{
    const char* dir = std::getenv("FERROVEL_CLIPS_DIR");
    return dir ? fs::path(dir) : fs::path();
}

// A library holding chime-2 and agent-3: the recordings the application ships, when this build made them;
// otherwise tones copied into dir.
ClipLibrary shippedOrTones(TempDir& dir)
{
    if (fs::exists(generatedClips() / "chime-2.wav") && fs::exists(generatedClips() / "agent-3.wav"))
        return ClipLibrary {{generatedClips()}};
    dir.put("one.wav", "chime-2.wav");
    dir.put("two.wav", "agent-3.wav");
    return ClipLibrary {{dir.path()}};
}

} // namespace

TEST(ClipPlayer, playsTheComposedScriptAtTheVoiceVolume)
{
    REQUIRE_SOUND_SERVER();
    app();
    TempDir dir;
    const ClipLibrary library = shippedOrTones(dir);
    RecordingLog log;
    QtClock clock;
    ClipPlayer player(library, log, clock);
    const ClipPlayer::Composition composition = player.compose({"chime-2", "agent-3"});
    const double composed = composition.seconds();
    // What the recording should hold: the composition's own sound, measured the same way at each volume
    // (the last pause is silence, and soft speech starts and ends below the floor).
    const auto expectedAt = [&](float gain) {
        std::vector<float> left;
        for (std::size_t i = 0; i < composition.samples.size(); i += 2)
            left.push_back(composition.samples[i] * gain);
        return measure(left).seconds;
    };

    float volume = 1.0f;
    player.volume = [&] { return volume; };
    const Heard loud = playAndRecord(player, {"chime-2", "agent-3"}, dir.path() / "loud.raw");
    volume = 0.5f;
    const Heard soft = playAndRecord(player, {"chime-2", "agent-3"}, dir.path() / "soft.raw");

    EXPECT_NEAR(loud.seconds, expectedAt(1.0f), 0.15);
    EXPECT_NEAR(soft.seconds, expectedAt(0.5f), 0.15);
    EXPECT_GT(expectedAt(1.0f), composed - 0.2);
    ASSERT_GT(loud.rms, 0.01);
    EXPECT_NEAR(soft.rms / loud.rms, 0.5, 0.05);

    char played[32];
    std::snprintf(played, sizeof played, "played %.1fs", composed);
    EXPECT_THAT(log.lines(), ElementsAre(played, played));
    EXPECT_FALSE(player.isPlaying());
}

TEST(ClipPlayer, withoutSoundServerLogsOneLineAndEnds)
{
    app();
    TempDir dir;
    dir.put("one.wav", "chime-2.wav");
    const std::string nowhere = "unix:" + (dir.path() / "no-server").string();
    setenv("PULSE_SERVER", nowhere.c_str(), 1);
    RecordingLog log;
    QtClock clock;
    ClipPlayer player(ClipLibrary {{dir.path()}}, log, clock);
    bool done = false;
    std::optional<PlayOutcome> outcome;
    player.play({"chime-2"}, [&](PlayOutcome o) {
        done = true;
        outcome = o;
    });
    runUntil(done);
    EXPECT_TRUE(done);
    EXPECT_EQ(outcome, PlayOutcome::noSound);
    EXPECT_FALSE(player.isPlaying());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith("no sound server: "));
}

// The announcer's decisions on a manual clock, its script played for real.
TEST(ClipPlayer, speaksTheAnnouncersBatchThroughTheSoundServer)
{
    REQUIRE_SOUND_SERVER();
    app();
    TempDir dir;
    const ClipLibrary library = shippedOrTones(dir);
    RecordingLog log;
    QtClock realTime;
    ClipPlayer player(library, log, realTime);
    ferrovel::testing::ManualClock clock;
    Announcer announcer(
        player, [] { return Microphone::isInUse(); }, clock, [](const Candidate&) { return true; }, log);

    Candidate agent;
    agent.trainID = "a";
    agent.outcome = Outcome::wait;
    agent.platform = 3;
    agent.isAgent = true;
    announcer.submit(agent);
    clock.advance(3000);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(runUntil([&] { return !player.isPlaying(); }, playLimitMs));
    char played[32];
    std::snprintf(played, sizeof played, "played %.1fs", player.compose({"chime-2", "agent-3"}).seconds());
    EXPECT_THAT(log.lines(), ElementsAre("held: wait P3 until +3000ms", "SPEAK: chime-2 agent-3", played));
}
