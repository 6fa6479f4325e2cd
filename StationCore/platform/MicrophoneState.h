#pragma once

#include <functional>
#include <optional>
#include <string>

struct pa_context;

namespace ferrovel {

// What the sound server says about the microphone: the default source, and whether a recording stream
// that counts is open on it.
struct MicrophoneState
{
    std::optional<std::string> source;
    bool inUse = false;
    // Whether the sound server answered at all.
    bool server = false;
    bool operator==(const MicrophoneState&) const = default;
};

// Asks a ready context for the default source and its recording streams, and calls done with the answer on
// the context's loop thread. Any failed query answers "no source".
void queryMicrophoneState(pa_context* context, std::function<void(const MicrophoneState&)> done);

} // namespace ferrovel
