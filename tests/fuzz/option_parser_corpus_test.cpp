// Every input of the fuzzer's seed corpus, run through the parser's invariants in the ordinary
// suite, so that each build and each sanitizer sees them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "option_parser_invariants.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

TEST(OptionParserCorpus, EveryInputKeepsTheInvariants) {
    std::size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(TARVIX_FUZZ_CORPUS)) {
        const std::string bytes = testsupport::readFile(entry.path());
        const auto commandLine = parserfuzz::decodeCommandLine(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(parserfuzz::findInvariantViolation(commandLine), "") << entry.path().filename();
        ++inputs;
    }
    unsetenv("POSIXLY_CORRECT");
    EXPECT_GE(inputs, 10u);
}

}  // namespace
