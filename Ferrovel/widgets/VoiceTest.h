#pragma once

#include "core/ScriptPlayer.h"

#include <QString>

#include <functional>

namespace ferrovel {

// Plays the test voice; the callback learns how it went, so the button that was pressed can say it.
using TestVoice = std::function<void(ScriptPlayer::Done)>;

// What the window says under its test button after a test: nothing when the voice was heard.
QString voiceTestText(PlayOutcome outcome);

} // namespace ferrovel
