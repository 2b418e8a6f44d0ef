// The files of a call follow from its plan: the runs' files once each, with what their runs write,
// then the result files.
#include "tarvix/plan/planned_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tarvix::FileRole;

constexpr std::uint64_t mib = 1 << 20;

// A plan with the software runs alone, `threadCounts` and buffers of one MiB.
tarvix::CallPlan planOf(std::vector<std::int32_t> threadCounts) {
    tarvix::CallPlan plan;
    plan.run.bufferSize = static_cast<std::int64_t>(mib);
    plan.threadCounts = std::move(threadCounts);
    plan.runs = tarvix::runsTakingPlace({});
    return plan;
}

struct FileLine {
    std::string name;
    FileRole role;
    bool append;
    std::uint64_t largestRunBytes;
    std::uint64_t allRunsBytes;

    bool operator==(const FileLine&) const = default;
};

void PrintTo(const FileLine& line, std::ostream* out) {
    *out << line.name << " append " << line.append << ", " << line.largestRunBytes << " / "
         << line.allRunsBytes;
}

std::vector<FileLine> linesOf(const tarvix::CallPlan& plan) {
    std::vector<FileLine> lines;
    for (const tarvix::PlannedFile& file : tarvix::plannedFiles(plan)) {
        lines.push_back(
            {file.name, file.role, file.append, file.largestRunBytes, file.allRunsBytes});
    }
    return lines;
}

// Three thread counts share each file: it is taken once, its largest run is the 4-thread one,
// and all its runs write 1 + 4 + 2 buffers.
TEST(PlannedFiles, EachRunFileOnceWithItsLargestAndAllItsRunsThenTheResultFiles) {
    tarvix::CallPlan plan = planOf({1, 4, 2});
    plan.results.jsonFile = "r.json";
    plan.results.csvFile = "r.csv";
    const std::vector<FileLine> expected{
        {"mwc.dat", FileRole::runData, false, 4 * mib, 7 * mib},
        {"mcg.dat", FileRole::runData, false, 4 * mib, 7 * mib},
        {"mt.dat", FileRole::runData, false, 4 * mib, 7 * mib},
        {"r.json", FileRole::json, false, 0, 0},
        {"r.csv", FileRole::csv, false, 0, 0},
    };
    EXPECT_EQ(linesOf(plan), expected);
    EXPECT_EQ(tarvix::describedName(tarvix::plannedFiles(plan)[3]), "--json r.json");
    EXPECT_EQ(tarvix::describedName(tarvix::plannedFiles(plan)[4]), "--csv r.csv");
    EXPECT_EQ(tarvix::describedName(tarvix::plannedFiles(plan)[0]), "mwc.dat");
}

TEST(PlannedFiles, AppendingRunFilesSayTheyAppend) {
    tarvix::CallPlan plan = planOf({2});
    plan.run.append = true;
    for (const tarvix::PlannedFile& file : tarvix::plannedFiles(plan)) {
        EXPECT_TRUE(file.append) << file.name;
        EXPECT_EQ(file.allRunsBytes, 2 * mib) << file.name;
    }
}

// Without writing to files only the result files remain, whatever their names.
TEST(PlannedFiles, WithoutFilesOnlyTheResultFilesRemain) {
    tarvix::CallPlan plan = planOf({1});
    plan.run.writeToFile = false;
    plan.results.jsonFile = "mt.dat";
    const std::vector<FileLine> expected{{"mt.dat", FileRole::json, false, 0, 0}};
    EXPECT_EQ(linesOf(plan), expected);
}

// The runs of the plan decide, not the table: a plan without the Marsaglia run has no mwc.dat.
TEST(PlannedFiles, FollowTheRunsOfThePlan) {
    tarvix::CallPlan plan = planOf({1});
    std::erase_if(plan.runs, [](const tarvix::RunRow* row) { return row->label == "Marsaglia"; });
    const auto files = tarvix::plannedFiles(plan);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "mcg.dat");
    EXPECT_EQ(files[1].name, "mt.dat");
}

}  // namespace
