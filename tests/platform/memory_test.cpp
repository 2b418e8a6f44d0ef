// Buffers of the platform's large-buffer allocation; built into the Linux and the Windows test
// programs of the platform.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t mebibyte = std::size_t{1} << 20;

class LargeBuffer : public ::testing::TestWithParam<std::size_t> {};

// Sizes that are no multiple of a huge page or even of a page still give a buffer of which every
// byte can be written and read.
TEST_P(LargeBuffer, EveryByteCanBeWrittenAndRead) {
    const std::size_t bytes = GetParam();
    auto* buffer = static_cast<unsigned char*>(platform::allocateLargeBuffer(bytes));
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 0x5A, bytes);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(buffer[bytes - 1], 0x5A);
    platform::releaseLargeBuffer(buffer, bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeBuffer,
                         ::testing::Values(std::size_t{1}, std::size_t{4097}, 2 * mebibyte,
                                           3 * mebibyte + 5));

#ifndef _WIN32

TEST(LargeBufferOnLinux, StartsOnAHugePageBoundary) {
    for (const std::size_t bytes : {std::size_t{1}, 2 * mebibyte, 5 * mebibyte + 3}) {
        void* buffer = platform::allocateLargeBuffer(bytes);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % (2 * mebibyte), 0u) << bytes;
        platform::releaseLargeBuffer(buffer, bytes);
    }
}

// The buffer is not initialised: none of its pages is in memory until a pass writes it, so that
// the first pass, and not the allocation, pays for the faults.
TEST(LargeBufferOnLinux, OccupiesNoMemoryUntilWritten) {
    const std::size_t bytes = 8 * mebibyte;
    void* buffer = platform::allocateLargeBuffer(bytes);
    ASSERT_NE(buffer, nullptr);
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::string resident(bytes / pageSize, '\0');
    ASSERT_EQ(mincore(buffer, bytes, reinterpret_cast<unsigned char*>(resident.data())), 0);
    for (const char page : resident) {
        ASSERT_EQ(page & 1, 0);
    }
    platform::releaseLargeBuffer(buffer, bytes);
}

// The flags of the mapping that holds `address`, as /proc/self/smaps lists them.
std::string mappingFlags(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inMapping = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> from >> dash >> to && dash == '-') {
            inMapping = from <= wanted && wanted < to;
        } else if (inMapping && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

// The kernel's "hg" flag: the mapping is advised for transparent huge pages, which the kernel then
// uses as far as it has them.
TEST(LargeBufferOnLinux, IsAdvisedForHugePages) {
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "this kernel has no transparent huge pages; the advice is refused";
    }
    const std::size_t bytes = 4 * mebibyte;
    void* buffer = platform::allocateLargeBuffer(bytes);
    ASSERT_NE(buffer, nullptr);
    const std::string flags = mappingFlags(buffer);
    ASSERT_FALSE(flags.empty());
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    platform::releaseLargeBuffer(buffer, bytes);
}

// Released means given back to the system, not kept for later.
TEST(LargeBufferOnLinux, ReleaseUnmapsTheBuffer) {
    const std::size_t bytes = 4 * mebibyte;
    void* buffer = platform::allocateLargeBuffer(bytes);
    ASSERT_NE(buffer, nullptr);
    platform::releaseLargeBuffer(buffer, bytes);
    EXPECT_EQ(mappingFlags(buffer), "");
}

#endif

}  // namespace
