#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {
namespace {

constexpr std::size_t hugePageSize = std::size_t{2} << 20;

std::size_t roundUp(std::size_t value, std::size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// What the buffer occupies: whole pages, at least one.
std::size_t mappedLength(std::size_t bytes) {
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return roundUp(bytes == 0 ? 1 : bytes, pageSize);
}

}  // namespace

void* allocateLargeBuffer(std::size_t bytes) {
    if (bytes > SIZE_MAX - 2 * hugePageSize) {
        return nullptr;
    }
    const std::size_t length = mappedLength(bytes);
    // Map a huge page more than needed, then give back what lies before the first 2 MiB boundary
    // and after the buffer. Untouched anonymous pages occupy no memory, so nothing here counts.
    const std::size_t reserved = length + hugePageSize;
    void* mapping =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = roundUp(start, hugePageSize);
    const std::uintptr_t end = start + reserved;
    if (aligned > start) {
        munmap(mapping, aligned - start);
    }
    if (end > aligned + length) {
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    }
    void* buffer = reinterpret_cast<void*>(aligned);
    // Only advice: a kernel without transparent huge pages refuses it, and the buffer serves with
    // ordinary pages.
    madvise(buffer, length, MADV_HUGEPAGE);
    return buffer;
}

void releaseLargeBuffer(void* buffer, std::size_t bytes) {
    if (buffer != nullptr) {
        munmap(buffer, mappedLength(bytes));
    }
}

}  // namespace platform
