/*
 * Replays each fuzz input into the engine; a non-empty returned string names the broken invariant.
 */
#include "EngineReplay.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string broken
        = ferrovel::testing::replayIntoEngine(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "engine invariant broken %s\n", broken.c_str());
        // The abort makes libFuzzer report a crash for this input.
        std::abort();
    }
    return 0;
}
