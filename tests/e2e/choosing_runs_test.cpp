// The real tarvix program with --generators and --progress, in a fresh directory: the runs that
// take place, their files, the refusals, and the progress on standard error beside a console
// that stays as it is.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "program_output.h"
#include "support/case_names.h"
#include "support/process.h"

namespace {

using testsupport::PrintTo;
using testsupport::withResultsMasked;

// The names that --generators accepts, as the tests' own table has them.
std::string validNames() {
    std::string names;
    testsupport::RunCircumstances circumstances;
    for (const testsupport::ExpectedRun& run : testsupport::allExpectedRuns()) {
        if (!run.cipher || circumstances.cipherRuns) {
            names += (names.empty() ? "" : ", ") + run.name;
        }
    }
    return names;
}

// The runs that a selection gives on this machine, with or without the vendor check.
std::vector<testsupport::ExpectedRun> selectedRuns(const std::vector<std::string>& names,
                                                   bool vendorCheckSkipped = false) {
    testsupport::RunCircumstances circumstances =
        testsupport::onThisMachine(vendorCheckSkipped, false);
    circumstances.selection = names;
    return testsupport::expectedRuns(circumstances);
}

std::set<std::string> filesOf(const std::vector<testsupport::ExpectedRun>& runs) {
    std::set<std::string> files;
    for (const testsupport::ExpectedRun& run : runs) {
        if (!run.fileName.empty()) {
            files.insert(run.fileName);
        }
    }
    return files;
}

class ChoosingRuns : public e2e::ProgramTest {
  protected:
    std::set<std::string> filesInDirectory() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

struct SelectionCase {
    const char* name;
    std::string list;
    // The names the list stands for, as the tests' table spells them.
    std::vector<std::string> names;
};

class Selections : public ChoosingRuns, public ::testing::WithParamInterface<SelectionCase> {};

// Only the named runs, in the table's order, for every thread count, each writing its file.
TEST_P(Selections, OnlyTheNamedRunsTakePlaceInTableOrder) {
    const auto result =
        run({"--generators", GetParam().list, "-n", "1", "-i", "1", "-t", "1", "-t", "2"});
    const auto runs = selectedRuns(GetParam().names);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(withResultsMasked(result.standardOutput),
              testsupport::runsText(runs, 1, true) + testsupport::runsText(runs, 2, true));
    EXPECT_EQ(filesInDirectory(), filesOf(runs));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Selections,
    ::testing::Values(SelectionCase{"One", "mt", {"mt"}},
                      // Blanks, case, an empty item and a repeated name do not matter.
                      SelectionCase{"SeveralOutOfOrder",
                                    " pcg64,MT,, mwc,dummy,mt",
                                    {"pcg64", "mt", "mwc", "dummy"}},
                      // An added run needs no --more-generators.
                      SelectionCase{"AnAddedOne", "xoshiro256", {"xoshiro256"}},
                      SelectionCase{"StandardAndAdded", "getrandom,mcg", {"getrandom", "mcg"}}),
    testsupport::caseName);

// A hardware run that this processor may not run does not take place, and a note on standard
// error says why; the rest of the call goes on. Where it may, it runs like any other.
TEST_F(ChoosingRuns, AHardwareRunTheProcessorMayNotRunIsLeftOutWithANote) {
    const auto result = run({"--generators", "tarvix64,mt", "-n", "1", "-i", "1"});
    EXPECT_EQ(result.exitCode, 0);
    const auto runs = selectedRuns({"tarvix64", "mt"});
    EXPECT_EQ(withResultsMasked(result.standardOutput), testsupport::runsText(runs, 1, true));
    EXPECT_EQ(filesInDirectory(), filesOf(runs));
    if (testsupport::onThisMachine(false, false).hardwareInstruction) {
        EXPECT_EQ(result.standardError, "");
    } else if (testsupport::processorReportsHardwareRandom()) {
        EXPECT_EQ(result.standardError,
                  "Hinweis: tarvix64 findet nicht statt: den Zufallszahlenbefehl nutzt tarvix nur "
                  "auf Prozessoren von Intel, au\xC3\x9F"
                  "er mit --skip-vendor-check.\n");
    } else {
        EXPECT_EQ(result.standardError,
                  "Hinweis: tarvix64 findet nicht statt: dieser Prozessor meldet den "
                  "Zufallszahlenbefehl nicht.\n");
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;
};

class Refusals : public ChoosingRuns, public ::testing::WithParamInterface<RefusalCase> {};

// Refused before anything is printed or written: one line with the valid names, exit code 1.
TEST_P(Refusals, EndTheCallBeforeAnythingWithTheValidNames) {
    testsupport::writeFile(file("mt.dat"), "old");
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.insert(arguments.end(), {"-n", "1", "-i", "1", "--json", "r.json"});
    const auto result = run(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              GetParam().line + " G\xC3\xBCltige Namen: " + validNames() + ".\n");
    EXPECT_EQ(filesInDirectory(), std::set<std::string>{"mt.dat"});
    EXPECT_EQ(testsupport::readFile(file("mt.dat")), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Refusals,
    ::testing::Values(
        RefusalCase{"UnknownName",
                    {"--generators", "mt,mersenne"},
                    "FEHLER: Unbekannter Lauf \"mersenne\" bei --generators."},
        RefusalCase{"LabelInPlaceOfName",
                    {"--generators=Marsaglia"},
                    "FEHLER: Unbekannter Lauf \"Marsaglia\" bei --generators."},
        RefusalCase{"UnknownNameInASecondList",
                    {"--generators", "mt", "--generators", "pcg"},
                    "FEHLER: Unbekannter Lauf \"pcg\" bei --generators."},
        RefusalCase{"EmptyList", {"--generators", ""}, "FEHLER: --generators nennt keinen Lauf."},
        RefusalCase{
            "OnlyCommas", {"--generators", " , ,"}, "FEHLER: --generators nennt keinen Lauf."}),
    testsupport::caseName);

const std::vector<std::string> progressCall{"--generators", "mt,pcg64", "-n", "1", "-i", "3",
                                            "-t",           "1",        "-t", "2"};

// The lines of `text` that are not the plan, which begins --progress.
std::vector<std::string> withoutPlan(const std::string& text) {
    std::vector<std::string> lines;
    for (std::string& line : testsupport::linesOf(text)) {
        if (!line.starts_with("Plan: ")) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// After the plan, one line per run on standard error when it goes to a file, each at the run's
// last pass, the last with nothing left of the call; standard output is the same as without the
// option.
TEST_F(ChoosingRuns, ProgressToAFileIsOneLinePerRunBesideTheUnchangedConsole) {
    std::vector<std::string> arguments = progressCall;
    const auto plain = run(arguments);
    arguments.push_back("--progress");
    const auto result = run(arguments);
    ASSERT_EQ(plain.exitCode, 0);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const auto runs = selectedRuns({"mt", "pcg64"});
    const std::string console =
        testsupport::runsText(runs, 1, true) + testsupport::runsText(runs, 2, true);
    EXPECT_EQ(withResultsMasked(plain.standardOutput), console);
    EXPECT_EQ(withResultsMasked(result.standardOutput), console);

    EXPECT_TRUE(result.standardError.starts_with("Plan: 2 Läufe × 2 Thread-Zahlen (1, 2)"))
        << result.standardError;
    const auto lines = withoutPlan(result.standardError);
    const std::vector<std::string> names{"Mersenne-Twister, 1 Thread", "PCG64, 1 Thread",
                                         "Mersenne-Twister, 2 Threads", "PCG64, 2 Threads"};
    ASSERT_EQ(lines.size(), names.size()) << result.standardError;
    const std::regex figures(
        ": Durchgang 3/3, noch 0:00, Aufruf noch (\\?|(mind\\. )?\\d+:\\d\\d), "
        "seit \\d+:\\d\\d, (\\d+)/\\3 MByte geschrieben");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with(names[i])) << lines[i];
        EXPECT_TRUE(std::regex_match(lines[i].substr(names[i].size()), figures)) << lines[i];
    }
    EXPECT_NE(lines[0].find(" 1/1 MByte geschrieben"), std::string::npos);
    EXPECT_NE(lines[3].find(", Aufruf noch 0:00, "), std::string::npos) << lines[3];
}

// On a terminal that shows standard output and error alike, the progress stands on each run's
// line while it works and is gone again before the run goes on: after the plan's lines, what the
// terminal shows is what it shows without the option.
TEST_F(ChoosingRuns, ProgressOnATerminalLeavesTheConsoleAsItIs) {
    std::vector<std::string> arguments = progressCall;
    arguments.push_back("--progress");
    const auto result = testsupport::runOnTerminal(TARVIX_PROGRAM, arguments, options(), 120);
    ASSERT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_NE(result.standardOutput.find("Generieren ... Durchgang 0/3"), std::string::npos)
        << result.standardOutput;
    const auto runs = selectedRuns({"mt", "pcg64"});
    // Masked before the backspaces are applied, so that the mask cannot reach into the label's
    // blanks.
    const std::string shown =
        testsupport::asShownOnConsole(withResultsMasked(result.standardOutput));
    EXPECT_TRUE(shown.starts_with("Plan: ")) << shown;
    EXPECT_EQ(withoutPlan(shown),
              testsupport::linesOf(testsupport::asShownOnConsole(
                  testsupport::runsText(runs, 1, true) + testsupport::runsText(runs, 2, true))));
}

}  // namespace
