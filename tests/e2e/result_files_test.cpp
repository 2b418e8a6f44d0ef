// The real tarvix program with --json and --csv: the console stays as it is, the files hold one
// entry per run, and a file that cannot be written ends the program before any run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "paused_call.h"
#include "program_output.h"
#include "support/case_names.h"
#include "support/process.h"

namespace {

using e2e::runsText;
using testsupport::PrintTo;
using testsupport::withResultsMasked;

struct ExpectedEntry {
    int threads;
    std::string label;
    std::string name;
    std::string fileName;
};

// Every run of the program, in run order, for the thread counts given.
std::vector<ExpectedEntry> expectedEntries(const std::vector<int>& threadCounts) {
    std::vector<ExpectedEntry> entries;
    for (const int threads : threadCounts) {
        for (const testsupport::ExpectedRun& run :
             testsupport::expectedRuns(testsupport::onThisMachine(false, false))) {
            entries.push_back({threads, run.label, run.name, run.fileName});
        }
    }
    return entries;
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
                      "pass_us_max,invalid,exceeded,num_cpus_allowed,pinned_cpus");
            headerSeen = true;
        } else {
            rowStarts.push_back(line.substr(0, line.find(',', line.find(',') + 1) + 1));
        }
    }
    std::vector<std::string> expectedRowStarts;
    for (const ExpectedEntry& r : expectedEntries({1, 2})) {
        expectedRowStarts.push_back(std::to_string(r.threads) + "," + r.label + ",");
    }
    EXPECT_EQ(rowStarts, expectedRowStarts);

    const std::string json = testsupport::readFile(file("r.json"));
    std::size_t at = 0;
    for (const ExpectedEntry& r : expectedEntries({1, 2})) {
        const std::string name =
            "\"name\": \"" + r.label + "/threads:" + std::to_string(r.threads) + "\"";
        at = json.find(name, at);
        ASSERT_NE(at, std::string::npos) << name;
        // The entry names its run and its file, null for the run without one.
        const std::string entry = json.substr(at, json.find("\"name\"", at + 1) - at);
        EXPECT_NE(entry.find("\"run\": \"" + r.name + "\","), std::string::npos) << entry;
        const std::string fileMember =
            r.fileName.empty() ? "\"file\": null" : "\"file\": \"" + r.fileName + "\"";
        EXPECT_NE(entry.find(fileMember), std::string::npos) << entry;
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
        EXPECT_EQ(testsupport::entriesIn(directory_.path()), 0u);
    }
}

// A result file that refuses its document (a link to /dev/full, written once at the end as every
// device is) is reported, not passed over: the runs have taken place, the call fails.
TEST_F(ResultFiles, AResultFileThatRefusesWritesEndsTheCallWithTheSchreibenLine) {
    std::filesystem::create_symlink("/dev/full", file("full"));
    for (const char* option : {"--json", "--csv"}) {
        const auto result = run({"-n", "1", "-i", "1", "--no-write", option, "full"});
        EXPECT_EQ(result.exitCode, 1) << option;
        EXPECT_EQ(result.standardError, "FEHLER: Schreiben von full fehlgeschlagen.\n") << option;
        EXPECT_EQ(withResultsMasked(result.standardOutput), runsText(1, false)) << option;
    }
}

// Result files from an earlier call, longer than the new documents, are replaced: each file is
// one fresh document from its first byte to its last.
TEST_F(ResultFiles, StaleResultFilesBecomeOneFreshDocumentEach) {
    const std::string stale(100'000, 'x');
    testsupport::writeFile(file("r.json"), "{\"stale\": true}\n" + stale);
    testsupport::writeFile(file("r.csv"), "# stale\n" + stale);
    const auto result =
        run({"-n", "1", "-i", "1", "--no-write", "--json", "r.json", "--csv", "r.csv"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string json = testsupport::readFile(file("r.json"));
    const std::string csv = testsupport::readFile(file("r.csv"));
    EXPECT_EQ(json.substr(0, 16), "{\n  \"context\": {");
    EXPECT_EQ(json.substr(json.size() - 6), "  ]\n}\n");
    EXPECT_EQ(json.find("stale"), std::string::npos);
    EXPECT_EQ(csv.substr(0, 9), "# tarvix ");
    EXPECT_EQ(csv.find("stale"), std::string::npos);
    EXPECT_EQ(csv.find('x' + std::string(10, 'x')), std::string::npos);
    EXPECT_EQ(testsupport::linesOf(csv).back().substr(0, 19), "1,Mersenne-Twister,");
}

// The settings part of the JSON tells the call as the user gave it: the MByte, the passes and the
// thread counts of the command line (the single count 1 when none is given), whatever the program
// converts them into for its runs.
struct SettingsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string settings;
};

class ResultFileSettings : public e2e::ProgramTest,
                           public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(ResultFileSettings, RecordTheCommandLinesFigures) {
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.insert(arguments.end(), {"--no-write", "--json", "r.json"});
    const auto result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string json = testsupport::readFile(file("r.json"));
    EXPECT_NE(json.find(GetParam().settings), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ResultFileSettings,
                         ::testing::Values(SettingsCase{"TwoCounts",
                                                        {"-n", "3", "-i", "2", "-t", "2", "-t",
                                                         "1"},
                                                        "    \"settings\": {\n"
                                                        "      \"buffer_mbyte\": 3,\n"
                                                        "      \"iterations\": 2,\n"
                                                        "      \"thread_counts\": [\n"
                                                        "        2,\n"
                                                        "        1\n"
                                                        "      ],\n"
                                                        "      \"write_to_file\": false,\n"},
                                           SettingsCase{"NoCount",
                                                        {"-n", "1", "-i", "1"},
                                                        "    \"settings\": {\n"
                                                        "      \"buffer_mbyte\": 1,\n"
                                                        "      \"iterations\": 1,\n"
                                                        "      \"thread_counts\": [\n"
                                                        "        1\n"
                                                        "      ],\n"}),
                         testsupport::caseName);

// The result files are written whole after every run and before the first one: each of a call's
// R runs adds one document, none is written twice, so a file takes at most R + 1 times its last
// document in writes. Neither format lets a run go to its end alone: the warnings come before the
// rows, and every entry states how often its name recurs.
TEST_F(ResultFiles, AreWrittenWithinRunsPlusOneTimesTheirLastDocument) {
    testsupport::TemporaryDirectory tallies;
    std::vector<std::string> arguments{"-n",      "1",      "-i",     "1",     "--generators",
                                       "mwc,mcg", "--json", "r.json", "--csv", "r.csv"};
    constexpr std::size_t runs = 6;
    for (std::size_t count = 0; count < runs / 2; ++count) {
        arguments.insert(arguments.end(), {"-t", "1"});
    }
    const std::filesystem::path tally = tallies.path() / "writes";
    e2e::PausedCall call(
        directory_.path(),
        {arguments, "", {{"TARVIX_WRITE_TALLY", ".tarvix-|" + tally.string()}}, false});
    ASSERT_EQ(call.status(), 0) << call.standardError();
    for (const std::string name : {"r.json", "r.csv"}) {
        std::size_t written = 0;
        for (const std::string& line : testsupport::linesOf(testsupport::readFile(tally))) {
            const auto blank = line.find(' ');
            if (line.find("/" + name + ".tarvix-", blank) != std::string::npos) {
                written += std::stoul(line.substr(0, blank));
            }
        }
        const std::size_t last = std::filesystem::file_size(file(name));
        EXPECT_GT(written, runs * last / 2) << name;
        EXPECT_LE(written, (runs + 1) * last) << name;
    }
}

}  // namespace
