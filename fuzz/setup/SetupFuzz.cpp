// Whatever bytes stand in the setup file or the stored day counters, reading them never crashes, and
// anything that is not a proper record reads as absent: a record that is accepted must survive a round
// trip through its own JSON.
#include "core/DayStats.h"
#include "core/Setup.h"
#include "core/SetupReplay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

using namespace ferrovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::optional<SetupInfo> info = Setup::decode(bytes);
    const SetupState state = Setup::state(bytes, Setup::requiredVersion);
    if (state.info() != info)
        std::abort();
    if (info) {
        if (state.isOK() != (info->setupVersion >= Setup::requiredVersion))
            std::abort();
        nlohmann::json again = {{"setupVersion", info->setupVersion}, {"claude", info->claude},
            {"zsh", info->zsh}, {"at", info->at}};
        if (info->bash)
            again["bash"] = *info->bash;
        if (Setup::decode(again.dump()) != info)
            std::abort();
    }

    if (const std::optional<DayStats> stats = DayStats::decode(bytes)) {
        const std::optional<std::string> stored = stats->encode();
        if (!stored || DayStats::decode(*stored) != stats)
            std::abort();
    }

    // The same bytes as an event id: only "setup-" and a whole decimal number is a setup time.
    if (const std::optional<Ms> at = SetupReplay::at(bytes)) {
        std::string_view digits = bytes.substr(6);
        if (digits.starts_with('+') || digits.starts_with('-'))
            digits.remove_prefix(1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            std::abort();
        if (SetupReplay::at(SetupReplay::id(*at)) != at)
            std::abort();
    }
    return 0;
}
