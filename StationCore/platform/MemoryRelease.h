#pragma once

#include <cstddef>

namespace ferrovel {

// Sets how the allocator gives memory back, before the program allocates much: blocks of a few hundred
// kilobytes and more are mapped on their own and unmapped when freed, and every thread's arena hands back
// the free memory at its top once there is more than a little of it.
void keepFreedMemorySmall();

// Hands the pages the allocator holds free back to the system, in every thread's arena. It costs a walk
// over the free memory, so callers do it after a large amount was freed, not routinely.
void releaseFreedMemory();

// Makes the whole pages of a buffer about to be written resident in one call, where writing them would
// stop at each page the system has not yet backed: a page fault costs tens of microseconds on some virtual
// machines, against about one microsecond a page here. The contents stay as they are. (On such a machine
// the host may still back each page only at its first write, some microseconds more: memory that must be
// fast from its first use is written once ahead of time instead.)
void populateForWriting(void* data, std::size_t size);

} // namespace ferrovel
