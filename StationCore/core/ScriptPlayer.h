#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ferrovel {

// How a playback ended: heard, not played because no sound server took it, or nothing to play (no clip of
// the script could be found or read).
enum class PlayOutcome { played, noSound, nothing };

// Plays a script of clip names without waiting for it to end; the announcer talks to the clip player
// through this, so its decisions can be checked without a sound server.
class ScriptPlayer
{
public:
    using Done = std::function<void(PlayOutcome)>;

    virtual ~ScriptPlayer() = default;
    // done, when given, is called once on the main thread when the playback is over or cannot happen.
    virtual void play(const std::vector<std::string>& clips, Done done) = 0;
};

} // namespace ferrovel
