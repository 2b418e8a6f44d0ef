#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generators/generator_library.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "tarvix/common/interval.h"

namespace tarvix {

// One worker's record: filled by the run before the worker is resumed, read by the run only after
// every worker has ended. It owns the worker's buffer, its pass times and its thread handle.
template <typename T>
struct ThreadParams {
    ThreadParams() = default;
    ThreadParams(const ThreadParams&) = delete;
    ThreadParams& operator=(const ThreadParams&) = delete;

    ~ThreadParams() {
        if (hThread != nullptr) {
            platform::CloseHandle(hThread);
        }
        platform::releaseLargeBuffer(buffer, static_cast<std::size_t>(bufferSize));
    }

    bool writeToMemory = false;
    T* buffer = nullptr;
    std::int64_t bufferSize = 0;  // bytes
    std::uint32_t threadIndex = 0;
    platform::HANDLE hThread = nullptr;
    std::int32_t iterations = 0;
    std::uint32_t numCores = 0;
    std::int64_t bestMs = 0;
    // The same shortest pass in the counter's own counts.
    Interval bestPass;
    std::int64_t exceeded = 0;
    std::int64_t invalid = 0;
    // Whether the worker pins itself to processor threadIndex mod numCores.
    bool bindToCore = false;
    // Whether the worker notes its generator's state before its first pass (startState), for a
    // generator that has a recorded state. Beside bindToCore, where the record has room for it,
    // so that the library pointer below costs a record no byte.
    bool recordStartState = false;
    // The processor the worker pinned itself to, as the system numbers it; -1 when it did not or
    // the system refused. Written by the worker before its first pass.
    std::int32_t pinnedProcessor = -1;
    // The passes the worker has finished, stored after each pass's time is taken, so that the
    // main thread can tell the run's progress while it waits; the only field both read at once.
    std::atomic<std::int32_t> passesDone{0};
    // The times of the first passTimesKept passes, for the result files; none without them.
    std::unique_ptr<Interval[]> passTimes;
    std::int32_t passTimesKept = 0;
    // The German line of a source that could not deliver, set by the worker instead of its
    // figures; empty when the worker's generator delivered every value.
    std::string failure;
    std::vector<std::uint64_t> startState;
    // The library whose generator the worker makes, for a generator of the user's own; null for
    // the catalogue's classes, which make themselves.
    const generators::GeneratorLibrary* library = nullptr;
};

}  // namespace tarvix
