// The real tarvix program, run in a fresh directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/process.h"

namespace {

TEST(Program, DefaultRunMeasuresTheDummyGeneratorFirstAndEndsWell) {
    testsupport::TemporaryDirectory directory;
    const auto result =
        testsupport::runProcess(TARVIX_PROGRAM, {}, testsupport::inDirectory(directory.path()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    const std::string start = "  Dummy Byte         Warm-up ..." + std::string(11, '\b') +
                              "Generieren ..." + std::string(14, '\b');
    ASSERT_EQ(result.standardOutput.substr(0, start.size()), start);
    const std::string firstLine = result.standardOutput.substr(
        start.size(), result.standardOutput.find('\n') + 1 - start.size());
    EXPECT_TRUE(std::regex_match(firstLine, std::regex(R"( {0,4}\d+ ms, +\d+\.\d\d MByte/s\n)")))
        << firstLine;
}

}  // namespace
