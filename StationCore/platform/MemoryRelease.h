#pragma once

namespace ferrovel {

// Sets how the allocator gives memory back, before the program allocates much: blocks of a few hundred
// kilobytes and more are mapped on their own and unmapped when freed, and every thread's arena hands back
// the free memory at its top once there is more than a little of it.
void keepFreedMemorySmall();

// Hands the pages the allocator holds free back to the system, in every thread's arena. It costs a walk
// over the free memory, so callers do it after a large amount was freed, not routinely.
void releaseFreedMemory();

} // namespace ferrovel
