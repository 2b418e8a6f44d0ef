// The real tarvix program asked for its version: one line on standard output, exit code 0, and no
// run, whatever came before it on the command line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "program_output.h"
#include "support/case_names.h"

namespace {

using testsupport::PrintTo;

// Each case is a named command line; the parameterized test runs the program once with it and
// checks exit code, both output streams and the directory's entry count.
struct VersionCase {
    const char* name;
    std::vector<std::string> arguments;
};

class VersionRequest : public e2e::ProgramTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionRequest, PrintsTheProgramAndItsVersionAndRunsNothing) {
    const auto result = run(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "tarvix " TARVIX_VERSION "\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(testsupport::entriesIn(directory_.path()), 0u);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, VersionRequest,
                         testing::Values(VersionCase{"Alone", {"--version"}},
                                         VersionCase{"Abbreviated", {"--v"}},
                                         VersionCase{"AfterOptionsAndOperands",
                                                     {"-n", "1", "-i", "1", "x", "--version"}},
                                         VersionCase{"BeforeAHelpRequest", {"--version", "-h"}}),
                         testsupport::caseName);

}  // namespace
