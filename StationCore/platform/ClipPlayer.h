#pragma once

#include "core/Clock.h"
#include "core/LogSink.h"
#include "core/ScriptPlayer.h"
#include "platform/ClipDecoder.h"
#include "platform/ClipLibrary.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrovel {

// Joins the clips of a script into one piece of audio with short pauses and plays it on the sound server
// at the voice volume. Lives on the main thread; the sound server's callbacks come back to it there.
// Decoding a script takes tens of milliseconds, so play() only looks the clips up and hands the decoding to
// a worker thread of its own; the decoded script comes back to the main thread, which joins and plays it.
// A call therefore never holds up a frame of the board.
class ClipPlayer final : public ScriptPlayer
{
public:
    // Pauses after each clip, on a scale of 600 per second: 0.25 s after a chime, 0.04 s after words.
    static constexpr int pauseScale = 600;
    static constexpr int chimePause = 150;
    static constexpr int wordsPause = 24;
    // How long to wait beyond the composed length before the playback counts as over.
    static constexpr Ms tailMs = 300;
    // A sound server that has not started to play within this time counts as absent.
    static constexpr Ms connectTimeoutMs = 5000;
    // The most output latency added to the wait; beyond it the server is misreporting.
    static constexpr Ms maxLatencyMs = 3000;

    struct Composition
    {
        std::vector<float> samples; // interleaved, in PcmFormat
        std::int64_t frames = 0;
        double seconds() const;
    };

    ClipPlayer(ClipLibrary library, LogSink& log, Clock& clock);
    ~ClipPlayer() override;
    ClipPlayer(const ClipPlayer&) = delete;
    ClipPlayer& operator=(const ClipPlayer&) = delete;

    // Asked once per playback; 0.0 to 1.0, linear.
    std::function<float()> volume = [] { return 1.0f; };

    const ClipLibrary& library() const { return library_; }

    // done is called on the main thread once the playback is over (played), once the sound server is found
    // absent or refuses the stream (noSound), or once it is clear that there is nothing to play (nothing): at
    // once when no clip of the script exists, after decoding when none can be read.
    void play(const std::vector<std::string>& clips, Done done) override;

    // Decodes and joins the clips on the calling thread, logging every clip that is missing or cannot be
    // read.
    Composition compose(const std::vector<std::string>& clips);

    // True from play() until the most recently started playback is over, decoding included.
    bool isPlaying() const { return static_cast<bool>(player_); }

private:
    class Playback;
    class Worker;
    friend class Playback;
    // One clip of a script: where the library found it, and what decoding it gave.
    struct Clip
    {
        std::string name;
        std::optional<std::filesystem::path> file;
        DecodeResult decoded;
    };
    std::vector<Clip> lookUp(const std::vector<std::string>& clips) const;
    static void decode(std::vector<Clip>& clips);
    Composition join(const std::vector<Clip>& clips);
    void decoded(const std::shared_ptr<Playback>& playback, std::vector<Clip> clips);
    void finish(const std::shared_ptr<Playback>& playback, PlayOutcome outcome);

    ClipLibrary library_;
    LogSink& log_;
    Clock& clock_;
    std::shared_ptr<Playback> player_;
    std::vector<std::shared_ptr<Playback>> running_;
    std::unique_ptr<Worker> worker_;
    // Receives the sound server's callbacks on the main thread; they are dropped once the player is gone.
    QObject mainThread_;
};

} // namespace ferrovel
