#pragma once

#include "core/Clock.h"
#include "core/LogSink.h"
#include "core/ScriptPlayer.h"
#include "platform/ClipLibrary.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ferrovel {

// Joins the clips of a script into one piece of audio with short pauses and plays it on the sound server
// at the voice volume. Lives on the main thread; the sound server's callbacks come back to it there.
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

    void play(const std::vector<std::string>& clips) override;
    // done is called on the main thread once the playback is over, or at once when nothing could play.
    void play(const std::vector<std::string>& clips, std::function<void()> done);

    // Decodes and joins the clips, logging every clip that is missing or cannot be read.
    Composition compose(const std::vector<std::string>& clips);

    // True while the most recently started playback is still running.
    bool isPlaying() const { return static_cast<bool>(player_); }

private:
    class Playback;
    friend class Playback;
    void finish(const std::shared_ptr<Playback>& playback, bool played);

    ClipLibrary library_;
    LogSink& log_;
    Clock& clock_;
    std::shared_ptr<Playback> player_;
    std::vector<std::shared_ptr<Playback>> running_;
    // Receives the sound server's callbacks on the main thread; they are dropped once the player is gone.
    QObject mainThread_;
};

} // namespace ferrovel
