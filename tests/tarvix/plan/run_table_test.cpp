// The program's table of runs against the tests' own: the same runs in the same order, each with
// its file and its conditions.
#include "tarvix/plan/run_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/expected_runs.h"

namespace {

struct RunLine {
    std::string label;
    std::string fileName;

    bool operator==(const RunLine&) const = default;
};
void PrintTo(const RunLine& run, std::ostream* out) {
    *out << run.label << " (" << run.fileName << ")";
}

std::vector<RunLine> linesOf(const std::vector<const tarvix::RunRow*>& rows) {
    std::vector<RunLine> lines;
    for (const tarvix::RunRow* row : rows) {
        lines.push_back({std::string(row->label), std::string(row->fileName)});
    }
    return lines;
}

std::vector<RunLine> linesOf(const std::vector<e2e::ExpectedRun>& runs) {
    std::vector<RunLine> lines;
    for (const e2e::ExpectedRun& run : runs) {
        lines.push_back({run.label, run.fileName});
    }
    return lines;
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
                e2e::RunCircumstances circumstances;
                circumstances.hardwareInstruction = hardware;
                circumstances.seedInstruction = seed;
                circumstances.moreGenerators = more;
                EXPECT_EQ(linesOf(tarvix::runsTakingPlace(conditions)),
                          linesOf(e2e::expectedRuns(circumstances)))
                    << "hardware " << hardware << ", seed " << seed << ", more " << more;
            }
        }
    }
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
