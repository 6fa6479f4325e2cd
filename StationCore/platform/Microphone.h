#pragma once

namespace ferrovel::Microphone {

// Whether some program is recording from the default source right now (a volume control's level meter does
// not count). False when there is no sound server, no default source, or no answer within a second.
bool isInUse();

} // namespace ferrovel::Microphone
