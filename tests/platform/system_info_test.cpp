#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include "platform/timer.h"

// The Windows names as the program spells them; on Windows the system's own.
using namespace platform::windows_names;

namespace {

TEST(SystemInfo, ProcessorCountIsTheAllowedSet) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    SYSTEM_INFO info{};
    platform::GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(CPU_COUNT(&set)));
}

TEST(SystemInfo, PhysicalMemoryIsKnown) {
    EXPECT_EQ(platform::physicalMemoryBytes(),
              static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                  static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)));
}

TEST(Timer, PerformanceCounterIsMonotonicNanoseconds) {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER first{};
    LARGE_INTEGER second{};
    platform::QueryPerformanceFrequency(&frequency);
    platform::QueryPerformanceCounter(&first);
    platform::QueryPerformanceCounter(&second);
    EXPECT_EQ(frequency.QuadPart, 1'000'000'000);
    EXPECT_LE(first.QuadPart, second.QuadPart);
}

TEST(Timer, TickCountIsMillisecondsSinceBoot) {
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const auto expected = static_cast<DWORD>(boot.tv_sec * 1000 + boot.tv_nsec / 1'000'000);
    const DWORD ticks = platform::GetTickCount();
    EXPECT_LE(ticks - expected, 1000u);
}

}  // namespace
