#pragma once

#include "core/Time.h"

#include <cstdint>
#include <optional>

namespace ferrovel {

// The record the setup script writes to setup.json: which hooks it installed, at what version and when.
struct SetupInfo
{
    std::int64_t setupVersion = 0;
    bool claude = false;
    bool zsh = false;
    Ms at = 0;
    // Whether the bash hook is installed; absent in files written before the script knew bash.
    std::optional<bool> bash;
    // The same for the fish hook, which came later still.
    std::optional<bool> fish;

    bool operator==(const SetupInfo&) const = default;
};

} // namespace ferrovel
