// The call's memory reserve holds its pages in memory until a run hands them over and takes them
// again afterwards, and never costs a run the buffers that it would otherwise get.
#include "tarvix/bench/memory_reserve.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "platform/memory.h"
#include "support/child.h"
#include "support/sanitizers.h"

namespace {

constexpr std::int64_t bufferBytes = std::int64_t{64} << 20;

// The process's resident memory and its address space, in bytes, from /proc/self/statm.
struct Memory {
    std::int64_t addressSpace = 0;
    std::int64_t resident = 0;
};

Memory memoryNow() {
    std::ifstream statm("/proc/self/statm");
    Memory memory;
    statm >> memory.addressSpace >> memory.resident;
    const std::int64_t pageSize = sysconf(_SC_PAGESIZE);
    return {memory.addressSpace * pageSize, memory.resident * pageSize};
}

// Most of two buffers: what the reserve holds of them, whatever else the process does meanwhile.
constexpr std::int64_t mostOfTwoBuffers = 2 * bufferBytes * 9 / 10;

TEST(MemoryReserve, HoldsItsPagesInMemoryUntilItHandsThemOverAndTakesThemBack) {
    tarvix::MemoryReserve reserve;
    const Memory before = memoryNow();
    reserve.hold(2, bufferBytes);
    const Memory held = memoryNow();
    EXPECT_GE(held.resident - before.resident, mostOfTwoBuffers);

    reserve.handOver(2);
    const Memory handedOver = memoryNow();
    EXPECT_GE(held.resident - handedOver.resident, mostOfTwoBuffers);
    EXPECT_GE(held.addressSpace - handedOver.addressSpace, 2 * bufferBytes);

    reserve.takeBack();
    EXPECT_GE(memoryNow().resident - handedOver.resident, mostOfTwoBuffers);
}

// A run of fewer workers hands over as many buffers as it has, and takes back only those.
TEST(MemoryReserve, HandsOverAsManyBuffersAsTheRunNeeds) {
    tarvix::MemoryReserve reserve;
    reserve.hold(3, bufferBytes);
    const Memory held = memoryNow();
    reserve.handOver(1);
    const std::int64_t released = held.addressSpace - memoryNow().addressSpace;
    EXPECT_GE(released, bufferBytes);
    EXPECT_LT(released, 2 * bufferBytes);
    reserve.takeBack();
    EXPECT_EQ(memoryNow().addressSpace, held.addressSpace);
}

// Where the address space holds the reserve or a run's buffer but not both, the reserve gives
// way and the run gets its buffer.
TEST(MemoryReserve, GivesWayToAWorkersBufferThatWouldNotFitBesideIt) {
    if (testsupport::underSanitizer) {
        GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer";
    }
    const auto result = testsupport::runInChild([] {
        tarvix::reserveMemoryForRuns(1, {.bufferSize = 4 * bufferBytes});
        // Room for a quarter of the buffer beside the reserve, for all of it without.
        const auto limit = static_cast<rlim_t>(memoryNow().addressSpace + bufferBytes);
        const rlimit addressSpace{limit, limit};
        setrlimit(RLIMIT_AS, &addressSpace);
        void* buffer = tarvix::allocateWorkerBuffer(4 * bufferBytes);
        std::_Exit(buffer != nullptr ? 0 : 3);
    });
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
}

}  // namespace
