/*
 * Answers once whether the default source is recording, using a private PulseAudio main loop that
 * runs on the calling thread. The state callback starts queryMicrophoneState when the context is
 * ready, and it ends the wait if the context fails. The loop runs until the answer comes, a
 * failure occurs or the one-second deadline passes, and everything is torn down before returning.
 */
#include "platform/Microphone.h"

#include "platform/MicrophoneState.h"

#include <chrono>
#include <pulse/pulseaudio.h>

namespace ferrovel::Microphone {

bool isInUse()
{
    using Clock = std::chrono::steady_clock;
    // Asked from the main thread at the moment a call is due, so it must never wait long.
    const auto deadline = Clock::now() + std::chrono::seconds(1);

    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Ferrovel microphone check");
    if (!context) {
        pa_mainloop_free(loop);
        return false;
    }

    struct Progress
    {
        bool asked = false;
        bool over = false;
        MicrophoneState answer;
    } progress;

    pa_context_set_state_callback(
        context,
        [](pa_context* ctx, void* user) {
            auto* p = static_cast<Progress*>(user);
            const pa_context_state_t state = pa_context_get_state(ctx);
            if (state == PA_CONTEXT_READY && !p->asked) {
                p->asked = true;
                queryMicrophoneState(ctx, [p](const MicrophoneState& s) {
                    p->answer = s;
                    p->over = true;
                });
            } else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
                p->over = true;
            }
        },
        &progress);

    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        while (!progress.over) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                break;
            // Each poll waits at most the time still left, counted in microseconds: with 300 ms to
            // go it blocks for at most 300000, so a silent server cannot stretch the call past the
            // deadline.
            if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop) < 0
                || pa_mainloop_dispatch(loop) < 0)
                break;
        }
    }
    // Cleared first so that the state change caused by the disconnect does not reach progress.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    // A timeout or failed connection leaves over false, so only a finished query can give true; a
    // failed query answers a default state, whose inUse is false.
    return progress.over && progress.answer.inUse;
}

} // namespace ferrovel::Microphone
