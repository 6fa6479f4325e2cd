#pragma once

namespace ferrovel {

// Hands the pages the allocator holds free back to the system, in every thread's arena. It costs a walk
// over the free memory, so callers do it after a large amount was freed, not routinely.
void releaseFreedMemory();

} // namespace ferrovel
