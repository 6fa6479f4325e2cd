#include "platform/MemoryRelease.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long pages = 0;
    statm >> size >> pages;
    return pages * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

// A flood's trains are many small blocks that go at about the same time, below blocks that stay; the
// memory they took has to leave the process, not stay with the allocator for the rest of the session.
TEST(MemoryRelease, FreedSmallBlocksBelowLiveOnesLeaveTheProcess)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only glibc's own allocator is asked to give memory back";
#endif
    ferrovel::keepFreedMemorySmall();
    constexpr std::size_t blockBytes = 512;
    constexpr std::size_t totalKb = 32 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks(totalKb * 1024 / blockBytes);
    for (auto& block : blocks) {
        block.reset(new char[blockBytes]);
        std::memset(block.get(), 1, blockBytes);
    }
    // Taken after them, so the top of the heap stays in use and freeing alone gives nothing back.
    const auto staying = std::make_unique<char[]>(blockBytes);
    const long filled = residentKb();

    blocks.clear();
    blocks.shrink_to_fit();
    ferrovel::releaseFreedMemory();

    EXPECT_LT(residentKb(), filled - static_cast<long>(totalKb / 2));
    EXPECT_EQ(staying[0], 0);
}
