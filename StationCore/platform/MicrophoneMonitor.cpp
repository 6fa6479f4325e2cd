/*
 * Keeps a PulseAudio subscription open on a threaded main loop and passes microphone changes to
 * the main thread. start creates the loop and connects while holding its lock. When the context is
 * ready, the state callback subscribes and runs a first query; on failure it reports an empty
 * state and arms a timer that reconnects. Subscription events lead to requery, which merges bursts
 * through querying_ and dirty_. deliver hands each answer to the main thread, which keeps state_
 * and baseline_ and calls the handler only when the state differs.
 */
#include "platform/MicrophoneMonitor.h"

#include <QMetaObject>

#include <pulse/pulseaudio.h>

namespace ferrovel {
namespace {
// The wait, in microseconds, before each reconnect attempt after the server fails or goes away.
constexpr pa_usec_t retryUsec = 3'000'000;
}

struct MicrophoneMonitor::Callbacks
{
    static void onContextState(pa_context* context, void* user);
    static void onEvent(
        pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* user);
    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* user);
};

MicrophoneMonitor::MicrophoneMonitor(std::function<void()> handler)
    : handler_(std::move(handler))
{
}

MicrophoneMonitor::~MicrophoneMonitor()
{
    if (!loop_)
        return;
    pa_threaded_mainloop_lock(loop_);
    // The context is dropped under the lock so that none of its callbacks reach this monitor once
    // the loop is stopped; stop waits for the loop thread, and only then is the loop freed.
    dropContext();
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void MicrophoneMonitor::start()
{
    if (loop_)
        return;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
        return;
    pa_threaded_mainloop_lock(loop_);
    connect();
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_start(loop_);
}

// Loop lock held.
void MicrophoneMonitor::connect()
{
    dropContext();
    querying_ = false;
    dirty_ = false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Ferrovel microphone monitor");
    if (!context_)
        return;
    pa_context_set_state_callback(context_, &Callbacks::onContextState, this);
    // A refused connect gets no state callback of its own, so the failure path runs directly: it
    // reports no server and schedules the retry.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        Callbacks::onContextState(context_, this);
}

// Loop lock held. The callbacks go first, so that the closing context cannot call back into this monitor.
void MicrophoneMonitor::dropContext()
{
    if (!context_)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

void MicrophoneMonitor::Callbacks::onContextState(pa_context* context, void* user)
{
    auto* self = static_cast<MicrophoneMonitor*>(user);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        pa_context_set_subscribe_callback(context, &Callbacks::onEvent, self);
        const auto mask = static_cast<pa_subscription_mask_t>(
            PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
        if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr))
            pa_operation_unref(op);
        // The first answer after each connection becomes the state the monitor compares later
        // answers against.
        self->requery();
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        // Without a server nothing records; try again later, as a restarted server comes back.
        self->deliver({});
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(self->loop_);
        struct timeval when;
        api->time_new(api, pa_timeval_add(pa_gettimeofday(&when), retryUsec), &Callbacks::onRetry, self);
        break;
    }
    default:
        break;
    }
}

void MicrophoneMonitor::Callbacks::onRetry(
    pa_mainloop_api* api, pa_time_event* event, const timeval*, void* user)
{
    api->time_free(event);
    // Timer callbacks run on the loop thread with the lock held, which connect requires; connect
    // drops the failed context before making a new one.
    static_cast<MicrophoneMonitor*>(user)->connect();
}

void MicrophoneMonitor::Callbacks::onEvent(
    pa_context*, pa_subscription_event_type_t, std::uint32_t, void* user)
{
    // Events come in bursts (a new stream changes the source too); one query at a time, and one more after
    // it if anything happened meanwhile.
    auto* self = static_cast<MicrophoneMonitor*>(user);
    if (self->querying_)
        self->dirty_ = true;
    else
        self->requery();
}

// Loop thread.
void MicrophoneMonitor::requery()
{
    querying_ = true;
    dirty_ = false;
    pa_context* context = context_;
    queryMicrophoneState(context, [this, context](MicrophoneState state) {
        // The context is captured so that an answer for a context that has since been replaced is
        // ignored instead of being delivered as current.
        if (context != context_)
            return;
        querying_ = false;
        // An answer that arrives here came through a live connection, so the server counts as up
        // even when there is no default source.
        state.server = true;
        deliver(state);
        if (dirty_)
            requery();
    });
}

// Loop thread → main thread.
void MicrophoneMonitor::deliver(const MicrophoneState& state)
{
    QMetaObject::invokeMethod(
        &mainThread_,
        [this, state] {
            // The first state only sets the baseline, and the handler hears of it only when no
            // server answered.
            if (!baseline_) {
                baseline_ = true;
                state_ = state;
                if (!state.server && handler_)
                    handler_();
                return;
            }
            // The comparison covers source, inUse and server, so a change of default source alone
            // also reaches the handler.
            if (state == state_)
                return;
            state_ = state;
            if (handler_)
                handler_();
        },
        Qt::QueuedConnection);
}

} // namespace ferrovel
