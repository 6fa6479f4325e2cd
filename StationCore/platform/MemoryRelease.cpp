#include "platform/MemoryRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ferrovel {

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    // glibc keeps freed blocks mapped for reuse and gives back only the top of the main heap on its own;
    // malloc_trim also returns the whole free pages inside every arena.
    ::malloc_trim(0);
#endif
}

} // namespace ferrovel
