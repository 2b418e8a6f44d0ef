// The call's memory, held in use while no run needs it, so that every run's first pass starts from
// the same memory.
//
// A run's buffers are fresh, untouched memory, so its first pass pays for the pages it touches.
// What a page costs at its first touch depends on how long it lay free before: on the build
// machine, a virtual machine whose host takes back pages that its guest leaves free for a second
// or two, the first pass over 256 MiB took 145 to 240 ms with such pages and 30 ms with pages that
// another buffer had held a moment before. The first run of a call, whose pages had lain free the
// longest, paid it most often, so a run's printed rate depended on its place in the order.
//
// The reserve therefore holds, touched, as many buffers as the largest run needs, from before the
// first run; a run gives back as many as it needs right before its workers start, so that their
// first passes get pages that were in use until then, and takes them again once its own buffers
// are gone. Its buffers are never the run's buffers: those stay untouched until the first pass,
// and what a pass measures does not change.
#pragma once

#include <cstdint>
#include <vector>

#include "tarvix/bench/run_settings.h"

namespace tarvix {

class MemoryReserve {
  public:
    MemoryReserve() = default;
    MemoryReserve(const MemoryReserve&) = delete;
    MemoryReserve& operator=(const MemoryReserve&) = delete;
    ~MemoryReserve();

    // Holds `count` buffers of `bytes` each, every page touched, in place of what it held. A
    // buffer that the system refuses is left out: the reserve makes runs fair, it is no condition
    // of them.
    void hold(std::int32_t count, std::int64_t bytes);

    // Gives `count` of its buffers back to the system (all of them, when it holds fewer), for a
    // run's passes to take their pages.
    void handOver(std::int32_t count);

    // Holds again as many buffers as it handed over.
    void takeBack();

    // Gives every buffer back for good, for a run whose own buffers did not fit beside them.
    void giveUp();

  private:
    void release(std::int32_t count);

    std::vector<void*> buffers_;
    std::int64_t bytes_ = 0;
    std::int32_t handedOver_ = 0;
};

// The call's reserve: the driver fills it before the first run, every run hands it over around
// its passes. Empty, it changes nothing.
MemoryReserve& callMemoryReserve();

// Fills the call's reserve for runs of up to `largestThreadCount` workers under `run`: nothing
// for runs without buffers.
void reserveMemoryForRuns(std::int32_t largestThreadCount, const RunSettings& run);

// A worker's buffer of `bytes`, untouched, from the system; when the system has no room beside the
// call's reserve, the reserve gives up its buffers and the system is asked once more. Null when
// there is no room even so.
void* allocateWorkerBuffer(std::int64_t bytes);

}  // namespace tarvix
