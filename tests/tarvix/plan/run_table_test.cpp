// The program's table of runs against the tests' own: the same runs in the same order, each with
// its file and its conditions.
#include "tarvix/plan/run_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/expected_runs.h"

namespace {

struct RunLine {
    std::string name;
    std::string label;
    std::string fileName;

    bool operator==(const RunLine&) const = default;
};
void PrintTo(const RunLine& run, std::ostream* out) {
    *out << run.name << ": " << run.label << " (" << run.fileName << ")";
}

std::vector<RunLine> linesOf(const std::vector<const tarvix::RunRow*>& rows) {
    std::vector<RunLine> lines;
    for (const tarvix::RunRow* row : rows) {
        lines.push_back(
            {std::string(row->name), std::string(row->label), std::string(row->fileName)});
    }
    return lines;
}

std::vector<RunLine> linesOf(const std::vector<testsupport::ExpectedRun>& runs) {
    std::vector<RunLine> lines;
    for (const testsupport::ExpectedRun& run : runs) {
        lines.push_back({run.name, run.label, run.fileName});
    }
    return lines;
}

std::vector<const tarvix::RunRow*> rowsNamed(const std::vector<std::string>& names) {
    std::vector<const tarvix::RunRow*> rows;
    for (const std::string& name : names) {
        rows.push_back(tarvix::rowNamed(name));
    }
    return rows;
}

// Every combination of the three conditions: the runs that take place are the expected ones.
TEST(RunTable, TheRunsThatTakePlaceAreTheExpectedOnesInOrder) {
    for (const bool hardware : {false, true}) {
        for (const bool seed : {false, true}) {
            for (const bool more : {false, true}) {
                tarvix::RunConditions conditions;
                conditions.hardwareRandomUsable = hardware;
                conditions.hardwareSeedUsable = seed;
                conditions.moreGenerators = more;
                testsupport::RunCircumstances circumstances;
                circumstances.hardwareInstruction = hardware;
                circumstances.seedInstruction = seed;
                circumstances.moreGenerators = more;
                EXPECT_EQ(linesOf(tarvix::runsTakingPlace(conditions)),
                          linesOf(testsupport::expectedRuns(circumstances)))
                    << "hardware " << hardware << ", seed " << seed << ", more " << more;
            }
        }
    }
}

// The table has a row for every run in every build. A row whose generator the build lacks (the
// ciphers, where their libraries are missing) is marked so, with the reason, and has nothing to
// measure with: the runs that take place above never hold it.
TEST(RunTable, EveryRunHasItsRowAndTheCipherRowsAreBuiltWhereTheirLibrariesAre) {
    std::vector<const tarvix::RunRow*> rows;
    for (const tarvix::RunRow& row : tarvix::runTable()) {
        rows.push_back(&row);
    }
    EXPECT_EQ(linesOf(rows), linesOf(testsupport::allExpectedRuns()));
    const testsupport::RunCircumstances thisBuild;
    for (const testsupport::ExpectedRun& run : testsupport::allExpectedRuns()) {
        const tarvix::RunRow* row = tarvix::rowNamed(run.name);
        ASSERT_NE(row, nullptr) << run.name;
        const bool built = !run.cipher || thisBuild.cipherRuns;
        EXPECT_EQ(row->built(), built) << run.name;
        EXPECT_EQ(row->notBuiltReason.empty(), built) << run.name;
        EXPECT_EQ(row->measure != nullptr, built) << run.name;
    }
}

// A selection takes the runs it names, of both groups, in table order whatever the order of the
// names, and only where the processor may run them; --more-generators no longer matters.
TEST(RunTable, ASelectionTakesTheNamedRunsInTableOrderWhereTheProcessorAllows) {
    const std::vector<std::vector<std::string>> selections{
        {"mt"},
        {"pcg64", "mwc", "dummy"},
        {"tarvix64", "chacha20", "getrandom"},
        {"tarvixseed32", "tarvix16", "mcg"},
    };
    for (const auto& names : selections) {
        for (const bool hardware : {false, true}) {
            for (const bool more : {false, true}) {
                tarvix::RunConditions conditions;
                conditions.hardwareRandomUsable = hardware;
                conditions.hardwareSeedUsable = hardware;
                conditions.moreGenerators = more;
                conditions.selection = rowsNamed(names);
                testsupport::RunCircumstances circumstances;
                circumstances.hardwareInstruction = hardware;
                circumstances.seedInstruction = hardware;
                circumstances.moreGenerators = more;
                circumstances.selection = names;
                EXPECT_EQ(linesOf(tarvix::runsTakingPlace(conditions)),
                          linesOf(testsupport::expectedRuns(circumstances)))
                    << names.front() << ", hardware " << hardware << ", more " << more;
            }
        }
    }
}

// What the processor may not run of a selection is left out, and told as such; runs that are not
// named are not.
TEST(RunTable, NamedRunsThatTheProcessorMayNotRunAreTheOnesLeftOut) {
    tarvix::RunConditions conditions;
    conditions.hardwareRandomUsable = false;
    conditions.hardwareSeedUsable = true;
    conditions.selection = rowsNamed({"tarvixseed16", "tarvix64", "mt", "tarvix16"});
    EXPECT_EQ(linesOf(tarvix::selectedRunsLeftOut(conditions)),
              (std::vector<RunLine>{{"tarvix16", "tarvix16", "tarvix16.dat"},
                                    {"tarvix64", "tarvix64", "tarvix64.dat"}}));
    conditions.hardwareRandomUsable = true;
    EXPECT_TRUE(tarvix::selectedRunsLeftOut(conditions).empty());
    conditions.selection.reset();
    conditions.hardwareRandomUsable = false;
    EXPECT_TRUE(tarvix::selectedRunsLeftOut(conditions).empty());
}

// The name is the file's name without ".dat", "dummy" for the run without a file; names are
// found in any case, and the list of them follows the table.
TEST(RunTable, EveryRowIsFoundByItsNameWhichItsFileCarries) {
    std::string names;
    for (const tarvix::RunRow& row : tarvix::runTable()) {
        const std::string name(row.name);
        EXPECT_EQ(std::string(row.fileName), name == "dummy" ? "" : name + ".dat");
        EXPECT_EQ(tarvix::rowNamed(name), &row);
        std::string upper = name;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(tarvix::rowNamed(upper), &row) << upper;
        names += (names.empty() ? "" : ", ") + name;
    }
    EXPECT_EQ(tarvix::runNames(), names);
    EXPECT_EQ(tarvix::rowNamed("Marsaglia"), nullptr);
    EXPECT_EQ(tarvix::rowNamed("mt.dat"), nullptr);
    EXPECT_EQ(tarvix::rowNamed(""), nullptr);
}

// Each instruction's runs are the ones that execute it, so that a guard or a report that asks the
// table finds them.
TEST(RunTable, HardwareRowsNameTheirInstruction) {
    for (const tarvix::RunRow& row : tarvix::runTable()) {
        const std::string label(row.label);
        const tarvix::Instruction expected =
            label.starts_with("tarvixseed") ? tarvix::Instruction::hardwareSeed
            : label.starts_with("tarvix")   ? tarvix::Instruction::hardwareRandom
                                            : tarvix::Instruction::none;
        EXPECT_EQ(row.instruction, expected) << label;
    }
}

}  // namespace
