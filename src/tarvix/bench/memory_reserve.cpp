/*
 * Keeps a stack of touched buffers, all of one size, and a count of those handed over. Handing
 * over pops buffers and raises the count; taking back allocates fresh ones until it is zero. A
 * worker's refused allocation empties the stack before its one retry.
 */
#include "tarvix/bench/memory_reserve.h"

#include <algorithm>
#include <cstddef>

#include "platform/memory.h"

namespace tarvix {
namespace {

// Every page of the smallest size the system has: one store each makes the system supply it,
// a huge page as well as an ordinary one.
constexpr std::size_t pageStride = 4096;

void* touchedBuffer(std::int64_t bytes) {
    // Volatile, so that the compiler keeps stores whose values nothing reads.
    auto* buffer = static_cast<volatile unsigned char*>(
        platform::allocateLargeBuffer(static_cast<std::size_t>(bytes)));
    if (buffer != nullptr) {
        // For 10000 bytes the stores fall at offsets 0, 4096 and 8192.
        for (std::size_t offset = 0; offset < static_cast<std::size_t>(bytes);
             offset += pageStride) {
            buffer[offset] = 0;
        }
    }
    return const_cast<unsigned char*>(buffer);
}

}  // namespace

MemoryReserve::~MemoryReserve() {
    giveUp();
}

void MemoryReserve::hold(std::int32_t count, std::int64_t bytes) {
    // Must come before bytes_ changes: release passes bytes_ as the size of the old buffers.
    giveUp();
    bytes_ = bytes;
    for (std::int32_t i = 0; i < count && bytes > 0; ++i) {
        if (void* buffer = touchedBuffer(bytes)) {
            buffers_.push_back(buffer);
        }
    }
}

void MemoryReserve::handOver(std::int32_t count) {
    // With 8 held and 12 asked for, 8 go; release itself does not check for an empty vector.
    const auto handed = std::min<std::int32_t>(count, static_cast<std::int32_t>(buffers_.size()));
    release(handed);
    handedOver_ += handed;
}

void MemoryReserve::takeBack() {
    // A refused buffer counts down too, so the loop ends and the reserve stays smaller.
    for (; handedOver_ > 0; --handedOver_) {
        if (void* buffer = touchedBuffer(bytes_)) {
            buffers_.push_back(buffer);
        }
    }
}

void MemoryReserve::giveUp() {
    release(static_cast<std::int32_t>(buffers_.size()));
    // A takeBack after this allocates nothing, even when a handOver came before.
    handedOver_ = 0;
}

void MemoryReserve::release(std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        platform::releaseLargeBuffer(buffers_.back(), static_cast<std::size_t>(bytes_));
        buffers_.pop_back();
    }
}

MemoryReserve& callMemoryReserve() {
    static MemoryReserve reserve;
    return reserve;
}

void reserveMemoryForRuns(std::int32_t largestThreadCount, const RunSettings& run) {
    if (run.writeToMemory) {
        callMemoryReserve().hold(largestThreadCount, run.bufferSize);
    }
}

void* allocateWorkerBuffer(std::int64_t bytes) {
    void* buffer = platform::allocateLargeBuffer(static_cast<std::size_t>(bytes));
    if (buffer == nullptr) {
        callMemoryReserve().giveUp();
        buffer = platform::allocateLargeBuffer(static_cast<std::size_t>(bytes));
    }
    return buffer;
}

}  // namespace tarvix
