// The real tarvix program on a machine whose name holds bytes that are no text: a byte of no
// UTF-8 sequence, a form feed, the C1 control NEL, the line separator, the unit separator and DEL.
// The result files stay readable: the JSON valid, every CSV comment one line of valid UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_output.h"
#include "support/process.h"

namespace {

const std::string hostName = "lab\xFF\x0C\xC2\x85\xE2\x80\xA8\x1F\x7F-1";

class HostNameTest : public e2e::ProgramTest {};

TEST_F(HostNameTest, ReachesTheResultFilesAsText) {
    std::vector<std::string> words{hostName,     TARVIX_PROGRAM, "-n",     "1",     "-i",   "1",
                                   "--no-write", "--json",       "r.json", "--csv", "r.csv"};
    const auto result = testsupport::runProcess(WITH_HOST_NAME, words, options());
    if (result.exitCode == 125) {
        GTEST_SKIP() << "no UTS namespace of the test's own here: " << result.standardError;
    }
    ASSERT_EQ(result.exitCode, 0) << result.standardError;

    const std::vector<std::string> csv = testsupport::linesOf(testsupport::readFile(file("r.csv")));
    ASSERT_GT(csv.size(), 3u);
    EXPECT_EQ(csv[2], "# host: lab\xEF\xBF\xBD     -1");
    for (const std::string& line : csv) {
        if (!line.starts_with("#")) {
            EXPECT_TRUE(line.starts_with("threads,") || line.starts_with("1,")) << line;
        }
    }
    EXPECT_NE(testsupport::readFile(file("r.json"))
                  .find("\n    \"host_name\": \"lab\xEF\xBF\xBD\\u000c\xC2\x85\xE2\x80\xA8"
                        "\\u001f\\u007f-1\",\n"),
              std::string::npos);
}

}  // namespace
