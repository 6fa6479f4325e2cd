#pragma once

#include <string>
#include <vector>

namespace ferrovel {

// Plays a script of clip names without waiting for it to end; the announcer talks to the clip player
// through this, so its decisions can be checked without a sound server.
class ScriptPlayer
{
public:
    virtual ~ScriptPlayer() = default;
    virtual void play(const std::vector<std::string>& clips) = 0;
};

} // namespace ferrovel
