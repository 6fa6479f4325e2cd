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
