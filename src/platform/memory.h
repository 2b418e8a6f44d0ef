// Memory for the workers' large buffers.
#pragma once

#include <cstddef>

namespace platform {

// Reserves `bytes` of memory for one buffer and returns it uninitialised, or null when the system
// has no room. No page is touched here: each page costs its fault when it is first written.
//
// On Linux the buffer starts on a 2 MiB boundary and the kernel is advised to back it with
// transparent huge pages, so that a pass over fresh memory takes one fault per 2 MiB rather than
// per 4 KiB. Where the kernel offers no huge pages the advice is ignored and the buffer is an
// ordinary one. On Windows the buffer is an ordinary allocation: large pages there need a
// privilege that users do not have.
void* allocateLargeBuffer(std::size_t bytes);

// Gives back a buffer of allocateLargeBuffer with the size it was asked for; null is ignored.
void releaseLargeBuffer(void* buffer, std::size_t bytes);

}  // namespace platform
