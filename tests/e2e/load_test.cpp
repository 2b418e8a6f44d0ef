// The real tarvix program under load: more workers than processors, more than the 64 that one
// system wait takes, and a single buffer of 2048 MByte.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_output.h"
#include "support/cpus.h"
#include "support/process.h"
#include "support/sanitizers.h"

namespace {

namespace fs = std::filesystem;

using e2e::oneMByte;

// Whether some byte of the `bytes` from `offset` of `file` is not 0: a worker's buffer that never
// reached the file, or was never filled, reads as zeros.
bool holdsValues(const fs::path& file, std::uintmax_t offset, std::uintmax_t bytes) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> block(bytes);
    in.read(block.data(), static_cast<std::streamsize>(bytes));
    for (const char byte : block) {
        if (byte != 0) {
            return true;
        }
    }
    return false;
}

using LoadTest = e2e::ProgramTest;

TEST_F(LoadTest, MoreWorkersThanProcessorsAndMoreThanOneWaitTakesAllFinishAndWrite) {
    const int moreThanProcessors = static_cast<int>(testsupport::allowedCpus().size()) + 1;
    const std::vector<int> threadCounts{moreThanProcessors, 65, 130};
    std::vector<std::string> arguments{"-v", "-n", "1", "-i", "1"};
    std::string expectedOutput = "\nGenerieren von 1x1 MByte ...\n";
    for (const int count : threadCounts) {
        arguments.insert(arguments.end(), {"-t", std::to_string(count)});
        expectedOutput +=
            "\n... in " + std::to_string(count) + " Threads:\n" + e2e::runsText(count);
    }

    const auto result = run(arguments);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(testsupport::withResultsMasked(result.standardOutput), expectedOutput);
    // The files hold the last count's run: one filled buffer per worker, in worker order.
    for (const char* name : {"mwc.dat", "mcg.dat", "mt.dat"}) {
        EXPECT_EQ(fs::file_size(file(name)), 130 * oneMByte) << name;
    }
    // The congruential generator's seed 0 yields zero bytes, one worker in 256 on average; the
    // other two never give a buffer of zeros.
    for (const char* name : {"mwc.dat", "mt.dat"}) {
        for (std::uintmax_t worker = 0; worker < 130; ++worker) {
            EXPECT_TRUE(holdsValues(file(name), worker * oneMByte, oneMByte))
                << name << ", worker " << worker;
        }
    }
}

std::uint64_t availableMemoryBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") {
            return kilobytes * 1024;
        }
    }
    return 0;
}

std::uint64_t freeDiskBytes(const fs::path& directory) {
    struct statvfs info {};
    if (statvfs(directory.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// 2048 MByte are 2^31 bytes, one more than a signed 32-bit count holds: the file must still get
// every byte, and the buffer's last part must have been filled.
TEST_F(LoadTest, BufferOf2048MByteReachesItsFileWhole) {
    constexpr std::uint64_t bufferBytes = std::uint64_t{2048} * oneMByte;
    if (testsupport::underThreadSanitizer) {
        GTEST_SKIP() << "ThreadSanitizer shadows every byte of the buffer several times over; "
                        "the default, asan and fuzz builds run this test";
    }
    if (availableMemoryBytes() < bufferBytes + bufferBytes / 2) {
        GTEST_SKIP() << "needs 3 GiB of available memory, the machine has "
                     << availableMemoryBytes() / oneMByte << " MByte";
    }
    if (freeDiskBytes(directory_.path()) < bufferBytes + bufferBytes / 4) {
        GTEST_SKIP() << "needs 2.5 GiB of free disk space in " << directory_.path();
    }
    // Only mcg.dat reaches the disk; the other runs write their 2 GiB into nothing.
    fs::create_symlink("/dev/null", file("mwc.dat"));
    fs::create_symlink("/dev/null", file("mt.dat"));

    const auto result = run({"-n", "2048", "-i", "1"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(testsupport::withResultsMasked(result.standardOutput), e2e::runsText(1));
    ASSERT_EQ(fs::file_size(file("mcg.dat")), 2'147'483'648u);
    // A buffer of zeros from its start came from the congruential generator's seed 0.
    EXPECT_TRUE(holdsValues(file("mcg.dat"), bufferBytes - oneMByte, oneMByte) ||
                !holdsValues(file("mcg.dat"), 0, oneMByte))
        << "the buffer's last MByte was never filled";
}

}  // namespace
