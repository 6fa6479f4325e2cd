#pragma once

#include "platform/MicrophoneState.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;

namespace ferrovel {

// Calls handler on the main thread whenever the microphone may have changed: a recording stream opened or
// closed on the default source, or the default source itself changed, or the sound server came or went.
// The handler is told nothing more; it reads inUse() and serverUp(), which the same subscription keeps
// current, so no question opens a connection of its own. Create, start and destroy it on the main thread.
class MicrophoneMonitor final
{
public:
    explicit MicrophoneMonitor(std::function<void()> handler);
    ~MicrophoneMonitor();
    MicrophoneMonitor(const MicrophoneMonitor&) = delete;
    MicrophoneMonitor& operator=(const MicrophoneMonitor&) = delete;

    // Connects to the sound server and starts watching. The handler is not called for the state found at
    // start, unless no sound server answers then: the owner learns at once that nothing can be heard.
    // Without a sound server it keeps trying every few seconds.
    void start();

    // The source being watched: the default source, absent before start and while there is none.
    const std::optional<std::string>& watched() const { return state_.source; }
    // Whether a sound server answers, as last found; absent until the first answer.
    std::optional<bool> serverUp() const
    {
        return baseline_ ? std::optional<bool>(state_.server) : std::nullopt;
    }
    // Whether a program records from it, as the sound server last said; nothing before its first answer.
    // Without a sound server nothing records.
    std::optional<bool> inUse() const { return baseline_ ? std::optional<bool>(state_.inUse) : std::nullopt; }

private:
    struct Callbacks; // the sound server's callbacks, on its loop thread
    friend struct Callbacks;
    void connect();
    void dropContext();
    void requery();
    void deliver(const MicrophoneState& state);

    std::function<void()> handler_;
    MicrophoneState state_;
    bool baseline_ = false;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr; // loop thread
    bool querying_ = false; // loop thread
    bool dirty_ = false; // loop thread
    QObject mainThread_;
};

} // namespace ferrovel
