#include "platform/MemoryRelease.h"

// Any C library header defines __GLIBC__ on glibc; without one the tests below would always be false.
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ferrovel {

namespace {

// glibc's own defaults, held fixed.
constexpr int mapAtLeastBytes = 128 * 1024;
constexpr int trimAboveBytes = 128 * 1024;

} // namespace

void keepFreedMemorySmall()
{
#if defined(__GLIBC__)
    // Left to itself glibc raises both thresholds each time it unmaps a large block: to that block's size,
    // and twice it. Once the voice's worker has decoded a call (sample buffers of megabytes, grown by
    // doubling), blocks of megabytes come from the arenas, and every arena keeps up to twice that free at
    // its top: the worker's, and the events watcher's, whose batches the main thread frees after a flood.
    // malloc_trim does not reach the top of a thread's arena, so those megabytes stay resident for the
    // rest of the session. Setting the thresholds keeps them at their defaults.
    ::mallopt(M_MMAP_THRESHOLD, mapAtLeastBytes);
    ::mallopt(M_TRIM_THRESHOLD, trimAboveBytes);
#endif
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    // glibc keeps freed blocks mapped for reuse and gives back only the top of the main heap on its own;
    // malloc_trim also returns the whole free pages inside every arena.
    ::malloc_trim(0);
#endif
}

void populateForWriting(void* data, std::size_t size)
{
#if defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Only the pages wholly inside the buffer: the ones it shares are the allocator's to touch.
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + size) & ~(page - 1);
    // Kernels before 5.14 refuse the advice; the pages then fault in one by one as before.
    if (end > first)
        (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace ferrovel
