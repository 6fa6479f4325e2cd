#pragma once

#include <optional>
#include <string_view>

namespace ferrovel {

// Why a call is not spoken; the raw value is the ticker's text for it. noSound: the voice was to speak,
// but no sound server played it.
enum class Silence { micInUse, muted, quickFail, turnedOff, quietHours, repeatAsk, noSound };

std::string_view rawValue(Silence silence);
std::optional<Silence> silenceFromRaw(std::string_view raw);

} // namespace ferrovel
