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

// The rule's 87 characters are the seven column widths, 7 + 9 + 9 + 9 + 11 + 14 + 16 = 75, and six
// gaps of two. The best rate comes from the shortest pass: 16 / 0.0301005 s = 531.55 for one
// thread, 16 / 0.04 s * 12 = 4800 for twelve.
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
    record.runs = {runOf("Mersenne-Twister", 2, 1000, {30000, 30000, 45000})};
    const auto lines = tarvix::detailsLines(record);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1],
              "Threads  Lauf              bester µs  Median µs  längster µs  "
              "MByte/s bester  MByte/s Ergebnis");
    EXPECT_EQ(lines[3],
              "      2  Mersenne-Twister    30000.0    30000.0      45000.0         "
              "1066.67           1000.00");
    EXPECT_EQ(lines[0], std::string(lines[3].size(), '-'));
    EXPECT_EQ(lines[4], "");
    EXPECT_TRUE(lines[5].starts_with("Warnung: Der längste Durchgang dauerte über 20% länger"))
        << lines[5];
}

// A run without pass times has no best pass to rate: its cell says so rather than showing 0 or
// a division by zero.
TEST(DetailsTable, AnUntimedRunHasADashForItsBestPassRate) {
    MeasurementRecord record = quietRecord();
    record.runs = {runOf("Marsaglia", 1, 512, {30100.5, 30250, 30400.25}),
                   runOf("MCG", 1, 700, {})};
    const auto lines = tarvix::detailsLines(record);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4],
              "      1  MCG              0.0        0.0          0.0               -          "
              "  700.00");
}

// Workers beyond the allowed processors took turns, so their best passes did not overlap and
// their best-pass rate is more than the memory delivered: marked, and the mark explained. A
// table without such runs has neither mark nor note.
TEST(DetailsTable, BestPassRatesOfRunsWithSharedProcessorsAreMarked) {
    MeasurementRecord record = quietRecord();
    record.runs = {runOf("PCG64", 2, 300, {40000, 40000, 40000}),
                   runOf("PCG64", 3, 400, {40000, 40000, 40000}), runOf("PCG64", 4, 0, {})};
    for (RunResult& run : record.runs) {
        run.allowedProcessors = 2;
    }
    const auto lines = tarvix::detailsLines(record);
    ASSERT_GE(lines.size(), 7u);
    const std::vector<std::string> bestRates{"800.00 ", "1200.00*", "-*"};
    for (std::size_t row = 0; row < bestRates.size(); ++row) {
        const std::string& line = lines[3 + row];
        EXPECT_NE(line.find(" " + bestRates[row] + "  "), std::string::npos) << line;
        EXPECT_EQ(line.size(), lines[0].size()) << line;
    }
    EXPECT_EQ(lines[6],
              "* mehr Threads als erlaubte Prozessoren: ihre besten Durchgänge liefen nicht "
              "gleichzeitig, diese Rate lieferte kein Speicher.");

    record.runs.resize(1);
    for (const std::string& line : tarvix::detailsLines(record)) {
        EXPECT_EQ(line.find('*'), std::string::npos) << line;
    }
}

TEST(DetailsTable, TheBestPassRateIsTheBufferPerWorkerOverTheShortestPassTimesTheWorkers) {
    const RunResult run = runOf("PCG64", 4, 0, {2000, 3000, 4000});
    EXPECT_DOUBLE_EQ(tarvix::bestPassMegabytesPerSecond(run, 16), 16 / 0.002 * 4);
    // Without pass times the rate is 0, not a division by zero.
    EXPECT_EQ(tarvix::bestPassMegabytesPerSecond(runOf("PCG64", 4, 0, {}), 16), 0);
}

}  // namespace
