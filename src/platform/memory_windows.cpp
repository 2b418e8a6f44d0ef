/*
 * Takes large buffers from the C++ heap, where a failed allocation returns null.
 */
#include "platform/memory.h"

#include <new>

namespace platform {

void* allocateLargeBuffer(std::size_t bytes) {
    return ::operator new(bytes, std::nothrow);
}

void releaseLargeBuffer(void* buffer, std::size_t /*bytes*/) {
    ::operator delete(buffer);
}

}  // namespace platform
