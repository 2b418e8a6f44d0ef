// The plan that --progress begins with: the runs, the bytes for each file system, the time from
// the samples, and where the call departs from its words.
#include "tarvix/driver/plan_announcement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tarvix/plan/run_table.h"

namespace {

using tarvix::FileSystemShare;

constexpr std::int64_t mebibyte = 1 << 20;

// Dummy Byte, Mersenne-Twister and PCG64 at one thread and at four, 4 passes of 1 MiB each.
tarvix::CallPlan threeRunsTwoCounts() {
    tarvix::CallPlan plan;
    plan.run.iterations = 4;
    plan.run.bufferSize = mebibyte;
    plan.bufferMbyte = 1;
    plan.threadCounts = {1, 4};
    plan.runs = {tarvix::rowNamed("dummy"), tarvix::rowNamed("mt"), tarvix::rowNamed("pcg64")};
    return plan;
}

// On 2 processors, 1 s of preparation per run; passes of 0.5 s, 1 s and 30 s for one worker.
tarvix::CallTimeEstimate sampled(const tarvix::CallPlan& plan) {
    tarvix::CallTimeEstimate estimate(plan, 2);
    estimate.takePreparationSample(1);
    const std::vector<double> passSeconds{0.5, 1, 30};
    for (std::size_t i = 0; i < plan.runs.size(); ++i) {
        estimate.takeSample(plan.runs[i], passSeconds[i] / mebibyte);
    }
    return estimate;
}

// 4 passes at 1 thread, twice as long at 4 threads on 2 processors, 1 s before each run: Dummy
// Byte 3 + 5 s, Mersenne-Twister 5 + 9 s, PCG64 121 + 241 s, which is more than half of 6:24.
TEST(PlanAnnouncement, RunsFilesTimeAndTheRunsThatTakeMostOfIt) {
    const auto plan = threeRunsTwoCounts();
    const std::vector<FileSystemShare> shares{{"mt.dat", true, 2, 10 * mebibyte, 8 * mebibyte},
                                              {"pcg64.dat", false, 1, 5 * mebibyte, 4 * mebibyte}};
    EXPECT_EQ(tarvix::planLines(plan, sampled(plan), shares),
              (std::vector<std::string>{
                  "Plan: 3 Läufe × 2 Thread-Zahlen (1, 4) = 6 Läufe, je Thread 4 Durchgänge über "
                  "1 MByte",
                  "Plan: 10 MByte in 2 Dateien auf dem Dateisystem von mt.dat, davon bleiben 8 "
                  "MByte",
                  "Plan: 5 MByte in 1 Datei, die ein Gerät oder eine Pipe ist: pcg64.dat",
                  "Plan: Dauer etwa 6:24 nach einer Probe je Generator, dazu das Schreiben der "
                  "Dateien; davon 6:02 in pcg64",
              }));
}

TEST(PlanAnnouncement, WhatIsNotKnownIsSaidSo) {
    struct Case {
        const char* what;
        std::vector<double> passSeconds;  // by run; negative: no sample
        bool preparation;
        std::string line;
    };
    const std::vector<Case> cases{
        {"a generator without a sample",
         {0.5, -1, 30},
         true,
         "Plan: Dauer mind. 6:12 nach einer Probe je Generator; davon 6:02 in pcg64"},
        {"no sample at all", {-1, -1, -1}, false, "Plan: Dauer unbekannt"},
        {"runs of equal length, none named",
         {1, 1, 1},
         true,
         "Plan: Dauer etwa 0:42 nach einer Probe je Generator"},
    };
    tarvix::CallPlan plan = threeRunsTwoCounts();
    plan.run.writeToFile = false;
    plan.run.writeToMemory = false;
    for (const Case& c : cases) {
        tarvix::CallTimeEstimate estimate(plan, 2);
        if (c.preparation) {
            estimate.takePreparationSample(1);
        }
        for (std::size_t i = 0; i < plan.runs.size(); ++i) {
            if (c.passSeconds[i] >= 0) {
                estimate.takeSample(plan.runs[i], c.passSeconds[i] / mebibyte);
            }
        }
        EXPECT_EQ(tarvix::planLines(plan, estimate, {}),
                  (std::vector<std::string>{
                      "Plan: 3 Läufe × 2 Thread-Zahlen (1, 4) = 6 Läufe, je Thread 4 Durchgänge "
                      "über 1 MByte, nur erzeugt, nicht im Speicher abgelegt",
                      "Plan: keine Dateien mit Zufallszahlen", c.line}))
            << c.what;
    }
}

TEST(PlanAnnouncement, WordsNotReadAndValuesNotTakenAsWritten) {
    tarvix::CallPlan plan = threeRunsTwoCounts();
    plan.deviations.ignoredWords = {"2", "4 8"};
    plan.deviations.droppedThreadCounts = 3;
    plan.deviations.replacedValues = {
        {"-n", "0.5", 256, true}, {"--threads", "1,2", 1, false}, {"-i", "", 12, true}};
    const auto lines = tarvix::planLines(plan, sampled(plan), {});
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{
                  "Plan: ungelesen, da keine Optionen: \"2\" und \"4 8\"",
                  "Plan: ungelesen: 3 Thread-Zahlen nach den ersten 256",
                  "Plan: -n 0.5 ergibt den Standardwert 256",
                  "Plan: --threads 1,2 zählt als 1",
                  "Plan: -i \"\" ergibt den Standardwert 12",
              }));
}

// The run files by file system, in the order of their first files; a file that the runs empty
// keeps the last run's buffers, one they append to all of them. The result files are no run
// files.
TEST(PlanAnnouncement, RunFilesAreCountedByFileSystem) {
    tarvix::CallPlan plan;
    plan.run.bufferSize = mebibyte;
    plan.threadCounts = {4, 1};
    plan.runs = {tarvix::rowNamed("dummy"), tarvix::rowNamed("mwc"), tarvix::rowNamed("mcg"),
                 tarvix::rowNamed("mt")};
    plan.results.jsonFile = "r.json";
    const std::map<std::string, std::optional<std::uint64_t>> fileSystems{
        {"mwc.dat", 7}, {"mcg.dat", std::nullopt}, {"mt.dat", 7}};
    const auto fileSystemOf = [&](const std::string& name) { return fileSystems.at(name); };
    for (const bool append : {false, true}) {
        plan.run.append = append;
        const auto shares = tarvix::fileSystemShares(plan, fileSystemOf);
        ASSERT_EQ(shares.size(), 2u);
        EXPECT_EQ(shares[0].firstFile, "mwc.dat");
        EXPECT_TRUE(shares[0].onFileSystem);
        EXPECT_EQ(shares[0].files, 2);
        EXPECT_EQ(shares[0].writtenBytes, 10u * mebibyte);
        EXPECT_EQ(shares[0].keptBytes, (append ? 10u : 2u) * mebibyte) << append;
        EXPECT_EQ(shares[1].firstFile, "mcg.dat");
        EXPECT_FALSE(shares[1].onFileSystem);
        EXPECT_EQ(shares[1].writtenBytes, 5u * mebibyte);
    }
    plan.run.writeToFile = false;
    EXPECT_TRUE(tarvix::fileSystemShares(plan, fileSystemOf).empty());
}

}  // namespace
