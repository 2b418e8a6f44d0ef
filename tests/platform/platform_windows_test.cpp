// The platform layer on Windows, where it hands the program's calls to the system's own services.
// The test program carries the programs' application manifest, so the system answers it as it
// answers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/console.h"
#include "platform/system_info.h"
#include "platform/threads.h"
#include "platform/timer.h"

namespace {

struct PinRequest {
    std::uint32_t logicalProcessor = 0;
    bool pinned = false;
    DWORD processorAfterwards = 0;
    int priorityAfterwards = 0;
};

// Pins itself and raises its priority as a benchmark worker does, and reports where it ran.
DWORD WINAPI pinAndRaise(LPVOID parameter) {
    auto* request = static_cast<PinRequest*>(parameter);
    request->pinned = platform::pinCurrentThreadToProcessor(request->logicalProcessor);
    request->processorAfterwards = GetCurrentProcessorNumber();
    platform::SetThreadPriority(platform::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    request->priorityAfterwards = GetThreadPriority(GetCurrentThread());
    return 0;
}

PinRequest runWorker(std::uint32_t logicalProcessor) {
    PinRequest request;
    request.logicalProcessor = logicalProcessor;
    HANDLE thread = platform::CreateThread(nullptr, 0, &pinAndRaise, &request, 0, nullptr);
    platform::WaitForMultipleObjects(1, &thread, TRUE, INFINITE);
    platform::CloseHandle(thread);
    return request;
}

DWORD processorCount() {
    SYSTEM_INFO info{};
    platform::GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

TEST(WindowsThreads, WorkerRunsOnTheProcessorItPinsItselfTo) {
    constexpr std::uint32_t maskWidth = sizeof(DWORD_PTR) * 8;
    const std::uint32_t count = std::min<std::uint32_t>(processorCount(), maskWidth);
    for (const std::uint32_t processor : {0u, count / 2, count - 1}) {
        const PinRequest request = runWorker(processor);
        EXPECT_TRUE(request.pinned) << processor;
        EXPECT_EQ(request.processorAfterwards, processor);
        EXPECT_EQ(request.priorityAfterwards, THREAD_PRIORITY_TIME_CRITICAL);
    }
}

// The affinity mask has one bit per processor: a number beyond its width is refused, never
// shifted into some other processor's bit.
TEST(WindowsThreads, ProcessorsBeyondTheMaskWidthAreRefused) {
    constexpr std::uint32_t maskWidth = sizeof(DWORD_PTR) * 8;
    EXPECT_FALSE(runWorker(maskWidth).pinned);
    EXPECT_FALSE(runWorker(maskWidth + 1).pinned);
}

TEST(WindowsThreads, ProcessPriorityClassIsRaised) {
    EXPECT_TRUE(platform::SetPriorityClass(platform::GetCurrentProcess(), HIGH_PRIORITY_CLASS));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), HIGH_PRIORITY_CLASS);
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}

TEST(WindowsSystemInfo, ProcessorCountIsTheSystemsCount) {
    EXPECT_GE(processorCount(), 1u);
    EXPECT_EQ(processorCount(), std::thread::hardware_concurrency());
}

TEST(WindowsSystemInfo, PhysicalMemoryIsKnown) {
    EXPECT_GT(platform::physicalMemoryBytes(), std::uint64_t{64} << 20);
}

TEST(WindowsTimer, PerformanceCounterMeasuresElapsedTime) {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER start{};
    LARGE_INTEGER end{};
    ASSERT_TRUE(platform::QueryPerformanceFrequency(&frequency));
    ASSERT_GT(frequency.QuadPart, 0);
    platform::QueryPerformanceCounter(&start);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::QueryPerformanceCounter(&end);
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) /
                           static_cast<double>(frequency.QuadPart);
    EXPECT_GE(seconds, 0.049);
    EXPECT_LT(seconds, 10.0);
}

TEST(WindowsTimer, TickCountIsTheSystemsTickCount) {
    const DWORD before = GetTickCount();
    const DWORD ticks = platform::GetTickCount();
    const DWORD after = GetTickCount();
    EXPECT_LE(ticks - before, after - before);
}

TEST(WindowsConsole, TextsBecomeWindows1252Bytes) {
    EXPECT_EQ(platform::consoleText("Öffnen von mwc.dat, anhängen, möglich"),
              "\xD6"
              "ffnen von mwc.dat, anh\xE4ngen, m\xF6glich");
}

}  // namespace
