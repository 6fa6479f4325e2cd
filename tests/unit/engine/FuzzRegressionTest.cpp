#include "EngineReplay.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

// Every input the engine fuzzer ever tripped on, and its seed streams, replayed with the invariants checked.
TEST(EngineFuzzInputs, ReplayWithInvariantsIntact)
{
    int replayed = 0;
    for (const char* dir : {FERROVEL_ENGINE_FUZZ_DIR "/corpus", FERROVEL_ENGINE_FUZZ_DIR "/regressions"}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            EXPECT_EQ(ferrovel::testing::replayIntoEngine(bytes.str()), "") << entry.path();
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 3);
}

// A busy board: hundreds of trains at once, far more than the board shows, starting and finishing in a
// shuffled order, agents waiting and going on, times running back now and then. After every step the
// rows and the deadline must be those of the plain search over every train (see engineInvariantBroken).
TEST(EngineFuzzInputs, ABusyBoardPicksTheSameRowsAsThePlainSearch)
{
    std::string stream = "x\n"; // the first byte picks the chunk size
    std::uint32_t random = 12345;
    auto next = [&random](std::uint32_t below) {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % below;
    };
    const char* events[] = {"start", "stop", "wait", "resume", "activity", "end"};
    for (int i = 0; i < 6000; ++i) {
        const std::uint32_t train = next(400);
        const bool agent = train % 5 == 0;
        const long long ts = 1'700'000'000'000LL + i * 700LL - static_cast<long long>(next(4)) * 30'000;
        std::string line = "{\"v\":1,\"ts\":" + std::to_string(ts) + ",\"src\":\""
            + (agent ? "claude" : "shell") + "\",\"id\":\"t" + std::to_string(train) + "\",\"event\":\""
            + events[agent ? next(6) : next(2)] + "\",\"cmd\":\"make " + std::to_string(train % 7) + "\"";
        if (next(3) == 0)
            line += ",\"exit\":" + std::to_string(next(4) == 0 ? 130 : next(2));
        if (agent && next(4) == 0)
            line += ",\"note\":\"question\"";
        stream += line + "}\n";
    }
    EXPECT_EQ(ferrovel::testing::replayIntoEngine(stream), "");
}
