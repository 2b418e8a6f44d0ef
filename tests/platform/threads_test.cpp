#include "platform/threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/system_info.h"
#include "support/child.h"
#include "support/cpus.h"
#include "support/worker_threads.h"

// The Windows names as the program spells them; on Windows the system's own.
using namespace platform::windows_names;

namespace {

struct SlowWorker {
    std::atomic<int> done{0};
};

DWORD finishSlowly(LPVOID parameter) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    static_cast<SlowWorker*>(parameter)->done.store(1);
    return 0;
}

TEST(Threads, OneWaitCoversMoreThanSixtyFourThreads) {
    constexpr int count = 130;
    std::array<SlowWorker, count> workers;
    const std::vector<HANDLE> handles =
        testsupport::createSuspendedThreads(&platform::startRoutine<&finishSlowly>, workers);
    for (HANDLE handle : handles) {
        ASSERT_NE(handle, nullptr);
    }
    for (HANDLE handle : handles) {
        platform::ResumeThread(handle);
    }
    platform::WaitForMultipleObjects(count, handles.data(), TRUE, INFINITE);
    for (const auto& worker : workers) {
        EXPECT_EQ(worker.done.load(), 1);
    }
    for (HANDLE handle : handles) {
        platform::CloseHandle(handle);
    }
}

DWORD returnAtOnce(LPVOID) {
    return 0;
}

// Only a wait for all is implemented; a wait for any is refused, even on a thread that has ended
// and that a wait for all would report at once. A wait for all with a timeout reports the ended
// thread at once.
TEST(Threads, WaitRefusesWhatItDoesNotImplement) {
    HANDLE thread = platform::CreateThread(nullptr, 0, &platform::startRoutine<&returnAtOnce>,
                                           nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(platform::WaitForMultipleObjects(1, &thread, TRUE, INFINITE), WAIT_OBJECT_0);

    for (const DWORD milliseconds : {INFINITE, DWORD{0}, DWORD{1000}}) {
        EXPECT_EQ(platform::WaitForMultipleObjects(1, &thread, FALSE, milliseconds), WAIT_FAILED)
            << milliseconds << " ms";
        EXPECT_EQ(platform::WaitForMultipleObjects(1, &thread, TRUE, milliseconds), WAIT_OBJECT_0)
            << milliseconds << " ms";
    }
    EXPECT_TRUE(platform::CloseHandle(thread));
}

struct PinRequest {
    std::uint32_t logicalProcessor = 0;
    // The system's number of the processor, as the pin reports it.
    std::optional<std::uint32_t> pinned;
    int cpuAfterwards = -1;
};

DWORD pinAndReport(LPVOID parameter) {
    auto* request = static_cast<PinRequest*>(parameter);
    request->pinned = platform::pinCurrentThreadToProcessor(request->logicalProcessor);
    request->cpuAfterwards = sched_getcpu();
    return 0;
}

PinRequest pinInWorker(std::uint32_t logicalProcessor) {
    PinRequest request;
    request.logicalProcessor = logicalProcessor;
    testsupport::runOnOwnThread(&platform::startRoutine<&pinAndReport>, &request);
    return request;
}

// Logical processor i is the i-th processor that the process may run on, so a process confined
// to a few processors (taskset, cpusets) numbers them from 0 without gaps.
TEST(Threads, LogicalProcessorsNumberTheAllowedSetOnly) {
    const std::vector<int> all = testsupport::allowedCpus();
    if (all.size() < 3) {
        GTEST_SKIP() << "needs at least three processors";
    }
    const int first = all[1];
    const int second = all[2];
    const auto result = testsupport::runInChild([first, second] {
        cpu_set_t confined;
        CPU_ZERO(&confined);
        CPU_SET(first, &confined);
        CPU_SET(second, &confined);
        sched_setaffinity(0, sizeof confined, &confined);

        SYSTEM_INFO info{};
        platform::GetSystemInfo(&info);
        std::printf("count %u\n", info.dwNumberOfProcessors);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const PinRequest request = pinInWorker(i);
            std::printf("%u: %s", i, request.pinned ? "pinned" : "refused\n");
            if (request.pinned) {
                std::printf(" on %d, reported %u\n", request.cpuAfterwards, *request.pinned);
            }
        }
    });
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "count 2\n0: pinned on " + std::to_string(first) +
                                         ", reported " + std::to_string(first) + "\n1: pinned on " +
                                         std::to_string(second) + ", reported " +
                                         std::to_string(second) + "\n2: refused\n");
}

TEST(Threads, PriorityCallsAcceptOnlyWhatTheProgramAsksFor) {
    // Raising the priority may fail without the privilege; what matters is that nothing else
    // is accepted and nothing breaks.
    EXPECT_FALSE(platform::SetThreadPriority(platform::GetCurrentThread(), 3));
    EXPECT_FALSE(platform::SetPriorityClass(platform::GetCurrentProcess(), 0x20));
    EXPECT_TRUE(platform::CloseHandle(platform::GetCurrentThread()));
}

}  // namespace
