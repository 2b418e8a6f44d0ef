// The real tarvix program with --json and --csv: the console stays as it is, the files hold one
// entry per run, and a file that cannot be written ends the program before any run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generators/hardware_rng_support.h"
#include "program_output.h"
#include "support/process.h"

namespace {

using e2e::runsText;
using e2e::withResultsMasked;

struct ExpectedRun {
    int threads;
    std::string label;
};

// Every run of the program, in run order, for the thread counts given.
std::vector<ExpectedRun> expectedRuns(const std::vector<int>& threadCounts) {
    std::vector<std::string> labels = {"Dummy Byte", "Marsaglia", "MCG", "Mersenne-Twister"};
    if (generators::hardwareRngSupported()) {
        labels.insert(labels.end(), {"tarvix16", "tarvix32", "tarvix64"});
    }
    std::vector<ExpectedRun> runs;
    for (const int threads : threadCounts) {
        for (const auto& label : labels) {
            runs.push_back({threads, label});
        }
    }
    return runs;
}

class ResultFiles : public e2e::ProgramTest {};

TEST_F(ResultFiles, ConsoleUnchangedAndEveryRunIsARowAndAnEntry) {
    const auto result =
        run({"-n", "1", "-i", "2", "-t", "1", "-t", "2", "--json", "r.json", "--csv=r.csv"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(withResultsMasked(result.standardOutput), runsText(1) + runsText(2));

    std::vector<std::string> rowStarts;
    bool headerSeen = false;
    for (const auto& line : testsupport::linesOf(testsupport::readFile(file("r.csv")))) {
        if (line.starts_with("#")) {
            EXPECT_FALSE(headerSeen) << "comment after the header: " << line;
        } else if (!headerSeen) {
            EXPECT_EQ(line,
                      "threads,label,best_ms,wall_ms,rate_mbyte_s,pass_us_min,pass_us_median,"
                      "pass_us_max,invalid,exceeded");
            headerSeen = true;
        } else {
            rowStarts.push_back(line.substr(0, line.find(',', line.find(',') + 1) + 1));
        }
    }
    std::vector<std::string> expectedRowStarts;
    for (const ExpectedRun& r : expectedRuns({1, 2})) {
        expectedRowStarts.push_back(std::to_string(r.threads) + "," + r.label + ",");
    }
    EXPECT_EQ(rowStarts, expectedRowStarts);

    const std::string json = testsupport::readFile(file("r.json"));
    std::size_t at = 0;
    for (const ExpectedRun& r : expectedRuns({1, 2})) {
        const std::string name =
            "\"name\": \"" + r.label + "/threads:" + std::to_string(r.threads) + "\"";
        at = json.find(name, at);
        ASSERT_NE(at, std::string::npos) << name;
    }
}

TEST_F(ResultFiles, AResultFileThatCannotBeOpenedEndsTheProgramBeforeAnyRun) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-n", "1", "-i", "1", "--json", "missing/r.json"},
          std::vector<std::string>{"-n", "1", "-i", "1", "--csv", "missing/r.csv"}}) {
        const auto result = run(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError,
                  "FEHLER: \xC3\x96"
                  "ffnen von " +
                      arguments.back() + " fehlgeschlagen.\n");
        EXPECT_EQ(e2e::entriesIn(directory_.path()), 0u);
    }
}

}  // namespace
