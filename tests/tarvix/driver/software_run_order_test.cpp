/*
 * Runs a one-thread call in a child process inside a temporary directory, then checks from the
 * parent what it left behind: the console lines, in order, against the expected runs, and the
 * directory's files against their expected sizes. The directory object outlives the child, so its
 * files can still be listed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/expected_runs.h"
#include "support/process.h"
#include "support/test_hooks.h"
#include "tarvix/command_line/call_planning.h"
#include "tarvix/driver/driver.h"

namespace {

// TestHooks::fixSeeds plays a processor without the hardware instruction, so only the software runs
// take place.
TEST(SoftwareRunOrder, MeasuresDummyByteThenTheSoftwareGeneratorsAndWritesTheirFiles) {
    constexpr std::int64_t bufferBytes = std::int64_t{1} << 20;
    testsupport::TemporaryDirectory directory;
    testsupport::TestHooks hooks;
    hooks.fixSeeds({0x5EED0033});
    hooks.shortenWarmUp();
    const testsupport::ProcessResult result = testsupport::runInChild([&] {
        std::filesystem::current_path(directory.path());
        tarvix::Settings settings;
        settings.iterations = 1;
        tarvix::CallPlan plan = tarvix::planCall(settings, {});
        // Set before the plan goes to CallFiles and the runs; one thread and one pass then make
        // each file 1048576 bytes.
        plan.run.bufferSize = bufferBytes;
        tarvix::CallFiles files(plan, {});
        tarvix::runThreadCount(1, plan, files, {});
    });

    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::vector<std::string> lines =
        testsupport::linesOf(testsupport::asShownOnConsole(result.standardOutput));
    const std::vector<testsupport::ExpectedRun> runs = testsupport::expectedRuns({});
    // Stops on a mismatch, because the loop below indexes lines by run.
    ASSERT_EQ(lines.size(), runs.size()) << result.standardOutput;
    std::map<std::string, std::uintmax_t> expectedFiles;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The trailing space keeps a longer label with the same beginning from matching.
        const std::string labelPart = "  " + runs[i].label + " ";
        EXPECT_EQ(lines[i].substr(0, labelPart.size()), labelPart);
        if (!runs[i].fileName.empty()) {
            expectedFiles[runs[i].fileName] = static_cast<std::uintmax_t>(bufferBytes);
        }
    }

    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        files[entry.path().filename().string()] = entry.file_size();
    }
    // Fails on a missing file, an extra one or a wrong size; listing order is irrelevant since
    // maps sort their keys.
    EXPECT_EQ(files, expectedFiles);
}

}  // namespace
