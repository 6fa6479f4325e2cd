#pragma once

#include "core/CommandKind.h"
#include "core/Outcome.h"
#include "core/Silence.h"

#include <optional>
#include <string>

namespace ferrovel {

// A call the engine hands to the station voice.
struct Candidate
{
    std::string trainID;
    Outcome outcome = Outcome::departed;
    std::optional<int> platform;
    CommandKind commandKind = CommandKind::command;
    bool isAgent = false;
    // A reason the engine already knows for not speaking it; absent means it is to be spoken.
    std::optional<Silence> silence;

    bool operator==(const Candidate&) const = default;
};

} // namespace ferrovel
