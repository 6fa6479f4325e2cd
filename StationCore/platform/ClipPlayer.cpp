#include "platform/ClipPlayer.h"

#include "platform/ClipDecoder.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <pulse/pulseaudio.h>
#include <thread>

namespace ferrovel {

double ClipPlayer::Composition::seconds() const
{
    return static_cast<double>(frames) / PcmFormat::rate;
}

// One playback: its own PulseAudio loop thread, connection and stream, fed from the composed buffer.
// Callbacks run on the loop thread and only post to the main thread; everything else runs on the main thread.
class ClipPlayer::Playback : public std::enable_shared_from_this<ClipPlayer::Playback>
{
public:
    Playback(ClipPlayer& owner, float gain, Done done)
        : owner_(owner)
        , gain_(gain)
        , done_(std::move(done))
    {
    }

    ~Playback() { stop(); }

    // Plays the decoded script. Main thread, once.
    void start(Composition composition)
    {
        composition_ = std::move(composition);
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) {
            fail("cannot create the audio loop");
            return;
        }
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Ferrovel");
        if (!context_) {
            fail("cannot create an audio context");
            return;
        }
        pa_context_set_state_callback(context_, &Playback::onContextState, this);
        // No autospawn: starting a sound server is the session's business, and it could block.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            fail(pa_strerror(pa_context_errno(context_)));
            return;
        }
        if (pa_threaded_mainloop_start(loop_) < 0) {
            fail("cannot start the audio loop");
            return;
        }
        guard_ = owner_.clock_.makeTimer();
        guard_->start(connectTimeoutMs, [weak = weak_from_this()] {
            if (auto self = weak.lock(); self && !self->started_)
                self->fail("no answer");
        });
    }

    // Stops the sound and releases the server objects. Main thread only.
    void stop()
    {
        if (guard_)
            guard_->cancel();
        if (end_)
            end_->cancel();
        if (!loop_)
            return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }

    const Composition& composition() const { return composition_; }
    Done takeDone() { return std::exchange(done_, nullptr); }

private:
    // Main thread: the server has started to play the stream, and the first sound reaches the speakers
    // after the latency it reported; the wait for the end starts there.
    void onStarted(Ms latencyMs)
    {
        if (started_ || finished_)
            return;
        started_ = true;
        guard_->cancel();
        end_ = owner_.clock_.makeTimer();
        const Ms lengthMs = static_cast<Ms>(std::llround(composition_.seconds() * 1000.0));
        end_->start(lengthMs + tailMs + latencyMs, [weak = weak_from_this()] {
            if (auto self = weak.lock(); self && !self->finished_) {
                self->finished_ = true;
                self->owner_.finish(self, PlayOutcome::played);
            }
        });
    }

    // Main thread: the sound server is absent or refused us before anything played.
    void fail(const std::string& why)
    {
        if (started_ || finished_)
            return;
        finished_ = true;
        owner_.log_.write("no sound server: " + why);
        owner_.finish(shared_from_this(), PlayOutcome::noSound);
    }

    // Loop thread → main thread.
    template<typename Call>
    void post(Call call)
    {
        QMetaObject::invokeMethod(
            &owner_.mainThread_,
            [weak = weak_from_this(), call = std::move(call)] {
                if (auto self = weak.lock())
                    call(*self);
            },
            Qt::QueuedConnection);
    }

    void postFailure(std::string why)
    {
        post([why = std::move(why)](Playback& self) { self.fail(why); });
    }

    static void onContextState(pa_context* context, void* user)
    {
        auto* self = static_cast<Playback*>(user);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->openStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->postFailure(pa_strerror(pa_context_errno(context)));
            break;
        default:
            break;
        }
    }

    void openStream()
    {
        const pa_sample_spec spec {PA_SAMPLE_FLOAT32LE, PcmFormat::rate, PcmFormat::channels};
        stream_ = pa_stream_new(context_, "Station voice", &spec, nullptr);
        if (!stream_) {
            postFailure(pa_strerror(pa_context_errno(context_)));
            return;
        }
        pa_stream_set_state_callback(stream_, &Playback::onStreamState, this);
        pa_stream_set_write_callback(stream_, &Playback::onWritable, this);
        pa_stream_set_started_callback(stream_, &Playback::onStreamStarted, this);
        pa_cvolume volume;
        pa_cvolume_set(&volume, PcmFormat::channels, pa_sw_volume_from_linear(gain_));
        // The server's default buffering takes the whole script at once, so a busy machine cannot starve it.
        const auto flags
            = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream_, nullptr, nullptr, flags, &volume, nullptr) < 0)
            postFailure(pa_strerror(pa_context_errno(context_)));
    }

    static void onStreamState(pa_stream* stream, void* user)
    {
        auto* self = static_cast<Playback*>(user);
        if (pa_stream_get_state(stream) == PA_STREAM_FAILED)
            self->postFailure(pa_strerror(pa_context_errno(self->context_)));
    }

    // A sink that was already running renders ahead, so a new stream may start well after it connected, and
    // is heard only after the sink's latency; both count before the wait for the end begins.
    static void onStreamStarted(pa_stream* stream, void* user)
    {
        auto* self = static_cast<Playback*>(user);
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(stream, &latency, &negative) < 0 || negative)
            latency = 0;
        const Ms latencyMs = std::min<Ms>(static_cast<Ms>(latency / 1000), maxLatencyMs);
        self->post([latencyMs](Playback& p) { p.onStarted(latencyMs); });
    }

    static void onWritable(pa_stream* stream, std::size_t bytes, void* user)
    {
        auto* self = static_cast<Playback*>(user);
        const auto* data = reinterpret_cast<const std::uint8_t*>(self->composition_.samples.data());
        const std::size_t total = self->composition_.samples.size() * sizeof(float);
        const std::size_t frameBytes = sizeof(float) * PcmFormat::channels;
        std::size_t n = std::min(bytes, total - self->written_);
        n -= n % frameBytes;
        if (n == 0)
            return;
        if (pa_stream_write(stream, data + self->written_, n, nullptr, 0, PA_SEEK_RELATIVE) != 0)
            return;
        self->written_ += n;
        // A script shorter than the server's prebuffer would otherwise wait for more data forever.
        if (self->written_ == total) {
            if (pa_operation* op = pa_stream_trigger(stream, nullptr, nullptr))
                pa_operation_unref(op);
        }
    }

    ClipPlayer& owner_;
    Composition composition_;
    float gain_;
    Done done_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::size_t written_ = 0; // loop thread only
    std::unique_ptr<Timer> guard_;
    std::unique_ptr<Timer> end_;
    bool started_ = false;
    bool finished_ = false;
};

// The decoding thread: takes jobs in order and runs them one at a time, so two scripts asked for in a row
// are decoded in that order. Jobs carry only their own data and post their results to the main thread.
class ClipPlayer::Worker
{
public:
    Worker()
        : thread_([this] { run(); })
    {
    }

    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_)
                    return; // a script not yet decoded is dropped with its player
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

ClipPlayer::ClipPlayer(ClipLibrary library, LogSink& log, Clock& clock)
    : library_(std::move(library))
    , log_(log)
    , clock_(clock)
{
}

ClipPlayer::~ClipPlayer()
{
    // No decoding may post to the receiver once it is gone, and neither may a loop thread.
    worker_.reset();
    for (auto& playback : running_)
        playback->stop();
    running_.clear();
    player_.reset();
}

std::vector<ClipPlayer::Clip> ClipPlayer::lookUp(const std::vector<std::string>& clips) const
{
    std::vector<Clip> out;
    out.reserve(clips.size());
    for (const auto& name : clips)
        out.push_back(Clip {name, library_.url(name), NoAudio {}});
    return out;
}

void ClipPlayer::decode(std::vector<Clip>& clips)
{
    for (Clip& clip : clips) {
        if (clip.file)
            clip.decoded = decodeClip(*clip.file);
    }
}

ClipPlayer::Composition ClipPlayer::join(const std::vector<Clip>& clips)
{
    const auto pauseFrames = [](const Clip& clip) {
        const int pause = clip.name.rfind("chime", 0) == 0 ? chimePause : wordsPause;
        return static_cast<std::int64_t>(pause) * PcmFormat::rate / pauseScale;
    };
    Composition out;
    // One buffer of the call's full length, rather than one that doubles its way there.
    std::size_t total = 0;
    for (const Clip& clip : clips) {
        if (const auto* pcm = std::get_if<PcmClip>(&clip.decoded))
            total += pcm->samples.size() + static_cast<std::size_t>(pauseFrames(clip)) * PcmFormat::channels;
    }
    out.samples.reserve(total);
    for (const Clip& clip : clips) {
        if (!clip.file) {
            log_.write("clip missing: " + clip.name);
            continue;
        }
        if (const auto* error = std::get_if<DecodeError>(&clip.decoded)) {
            log_.write("clip failed: " + clip.name + ": " + error->description);
            continue;
        }
        const auto* pcm = std::get_if<PcmClip>(&clip.decoded);
        if (!pcm)
            continue; // no audio stream: nothing to say about it
        out.samples.resize(static_cast<std::size_t>(out.frames) * PcmFormat::channels);
        out.samples.insert(out.samples.end(), pcm->samples.begin(), pcm->samples.end());
        out.frames += pcm->frames() + pauseFrames(clip);
    }
    out.samples.resize(static_cast<std::size_t>(out.frames) * PcmFormat::channels, 0.0f);
    return out;
}

ClipPlayer::Composition ClipPlayer::compose(const std::vector<std::string>& clips)
{
    std::vector<Clip> found = lookUp(clips);
    decode(found);
    return join(found);
}

void ClipPlayer::play(const std::vector<std::string>& clips, Done done)
{
    std::vector<Clip> found = lookUp(clips);
    // Nothing to decode: the answer is known at once.
    if (std::none_of(found.begin(), found.end(), [](const Clip& c) { return c.file.has_value(); })) {
        join(found);
        if (done)
            done(PlayOutcome::nothing);
        return;
    }
    const float gain = std::clamp(volume ? volume() : 1.0f, 0.0f, 1.0f);
    auto playback = std::make_shared<Playback>(*this, gain, std::move(done));
    // An earlier playback keeps sounding to its own end; only the remembered one changes.
    player_ = playback;
    running_.push_back(playback);

    if (!worker_)
        worker_ = std::make_unique<Worker>();
    worker_->post([this, weak = std::weak_ptr<Playback>(playback), found = std::move(found)]() mutable {
        decode(found);
        QMetaObject::invokeMethod(
            &mainThread_,
            [this, weak, found = std::move(found)]() mutable {
                if (auto self = weak.lock())
                    decoded(self, std::move(found));
            },
            Qt::QueuedConnection);
    });
}

void ClipPlayer::decoded(const std::shared_ptr<Playback>& playback, std::vector<Clip> clips)
{
    Composition composition = join(clips);
    if (composition.frames == 0) {
        finish(playback, PlayOutcome::nothing);
        return;
    }
    playback->start(std::move(composition));
}

void ClipPlayer::finish(const std::shared_ptr<Playback>& playback, PlayOutcome outcome)
{
    playback->stop();
    if (player_ == playback)
        player_.reset();
    if (outcome == PlayOutcome::played) {
        char line[64];
        std::snprintf(line, sizeof line, "played %.1fs", playback->composition().seconds());
        log_.write(line);
    }
    auto done = playback->takeDone();
    // This may run inside one of the playback's own timers, so it is released on a later turn of the loop.
    auto it = std::find(running_.begin(), running_.end(), playback);
    if (it != running_.end()) {
        QMetaObject::invokeMethod(
            &mainThread_, [keep = std::move(*it)] {}, Qt::QueuedConnection);
        running_.erase(it);
    }
    if (done)
        done(outcome);
}

} // namespace ferrovel
