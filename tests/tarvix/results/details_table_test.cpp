// The table of --details: columns as wide as their content, figures right-aligned, the rate of
// the best pass beside the result line's, then the warnings in German.
#include "tarvix/results/details_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tarvix::MeasurementRecord;
using tarvix::RunResult;

RunResult runOf(std::string_view label, std::int32_t threads, double rate,
                tarvix::PassSpread passes) {
    RunResult run;
    run.generator.label = label;
    run.threadCount = threads;
    run.rate = rate;
    run.passMicroseconds = passes;
    return run;
}

MeasurementRecord quietRecord() {
    MeasurementRecord record;
    record.machine.frequencyGovernor = "performance";
    record.settings.asGiven.bufferMbyte = 16;
    record.runs = {runOf("Marsaglia", 1, 512, {30100.5, 30250, 30400.25}),
                   runOf("tarvix64", 12, 800.25, {40000, 40100, 40200})};
    return record;
}

TEST(DetailsTable, ColumnsFitTheirWidestCellOrHeader) {
    EXPECT_EQ(tarvix::detailsLines(quietRecord()),
              (std::vector<std::string>{
                  std::string(87, '-'),
                  "Threads  Lauf       bester µs  Median µs  längster µs  MByte/s bester  "
                  "MByte/s Ergebnis",
                  std::string(87, '-'),
                  "      1  Marsaglia    30100.5    30250.0      30400.2          531.55          "
                  "  512.00",
                  "     12  tarvix64     40000.0    40100.0      40200.0         4800.00          "
                  "  800.25",
              }));
}

// A label longer than its header widens its column, and every line with it; the warnings follow
// after an empty line.
TEST(DetailsTable, ALongLabelWidensItsColumnAndTheWarningsFollow) {
    MeasurementRecord record = quietRecord();
    record.runs = {runOf("Mersenne-Twister", 2, 1000, {1000, 1000, 1500})};
    record.runs[0].allowedProcessors = 1;
    const auto lines = tarvix::detailsLines(record);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1],
              "Threads  Lauf              bester µs  Median µs  längster µs  "
              "MByte/s bester  MByte/s Ergebnis");
    EXPECT_EQ(lines[3],
              "      2  Mersenne-Twister     1000.0     1000.0       1500.0        "
              "32000.00           1000.00");
    EXPECT_EQ(lines[0], std::string(lines[3].size(), '-'));
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5],
              "Warnung: Mersenne-Twister/threads:2: 2 Threads auf 1 erlaubten "
              "Prozessoren: die Threads teilen sich Prozessoren und wechseln einander "
              "ab.");
    EXPECT_TRUE(lines[6].starts_with("Warnung: Mersenne-Twister/threads:2: Der kürzeste"));
    EXPECT_TRUE(lines[7].starts_with("Warnung: Mersenne-Twister/threads:2: Der längste"));
}

TEST(DetailsTable, TheBestPassRateIsTheBufferPerWorkerOverTheShortestPassTimesTheWorkers) {
    const RunResult run = runOf("PCG64", 4, 0, {2000, 3000, 4000});
    EXPECT_DOUBLE_EQ(tarvix::bestPassMegabytesPerSecond(run, 16), 16 / 0.002 * 4);
    EXPECT_EQ(tarvix::bestPassMegabytesPerSecond(runOf("PCG64", 4, 0, {}), 16), 0);
}

}  // namespace
