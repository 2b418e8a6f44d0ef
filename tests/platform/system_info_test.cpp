#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/timer.h"
#include "support/test_hooks.h"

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

// The kernel's own figure, MemTotal in /proc/meminfo, counted in KiB.
TEST(SystemInfo, PhysicalMemoryIsTheKernelsMemTotal) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kibibytes = 0;
    ASSERT_TRUE(meminfo >> key >> kibibytes);
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(platform::physicalMemoryBytes(), kibibytes * 1024);
}

// rand_s takes four bytes of the system's random source, and fails, leaving 0, where the source
// delivers nothing.
TEST(SystemInfo, RandSDrawsFromTheSystemsRandomSource) {
    testsupport::TestHooks hooks;
    hooks.systemSeams.systemRandom = [](void* buffer, std::size_t size) {
        std::memset(buffer, 0xA5, size);
        return true;
    };
    unsigned int value = 0;
    EXPECT_EQ(platform::rand_s(&value), 0);
    EXPECT_EQ(value, 0xA5A5A5A5u);
    hooks.systemSeams.systemRandom = [](void*, std::size_t) { return false; };
    EXPECT_NE(platform::rand_s(&value), 0);
    EXPECT_EQ(value, 0u);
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
