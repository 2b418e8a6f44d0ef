#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/process.h"
#include "support/test_hooks.h"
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
        tarvix::RunSettings run;
        run.bufferSize = bufferBytes;
        run.iterations = 1;
        tarvix::runGenerators(1, run);
    });

    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::vector<std::string> lines =
        testsupport::linesOf(testsupport::asShownOnConsole(result.standardOutput));
    const std::vector<std::string> labels{"Dummy Byte", "Marsaglia", "MCG", "Mersenne-Twister"};
    ASSERT_EQ(lines.size(), labels.size()) << result.standardOutput;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string labelPart = "  " + labels[i] + " ";
        EXPECT_EQ(lines[i].substr(0, labelPart.size()), labelPart);
    }

    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        files[entry.path().filename().string()] = entry.file_size();
    }
    const auto size = static_cast<std::uintmax_t>(bufferBytes);
    EXPECT_EQ(files, (std::map<std::string, std::uintmax_t>{
                         {"mcg.dat", size}, {"mt.dat", size}, {"mwc.dat", size}}));
}

}  // namespace
