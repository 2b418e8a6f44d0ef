// Every input of the result reader's seed corpus, run through its invariants in the ordinary
// suite, so that each build and each sanitizer sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "call_record_invariants.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

TEST(CallRecordCorpus, EveryInputKeepsTheInvariants) {
    std::size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(TARVIX_FUZZ_CORPUS)) {
        EXPECT_EQ(recordfuzz::findInvariantViolation(testsupport::readFile(entry.path())), "")
            << entry.path().filename();
        ++inputs;
    }
    EXPECT_GE(inputs, 10u);
}

}  // namespace
