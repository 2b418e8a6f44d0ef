// --progress on a clock of the test's own: the estimates from the runs done so far, the line per
// run in a file, and on a terminal the text that is rewritten in place and taken away again.
#include "tarvix/driver/progress_display.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "tarvix/plan/run_table.h"

namespace {

using tarvix::Estimate;

constexpr std::int64_t mebibyte = 1 << 20;

// Two generators, one thread and then four, 4 passes of 1 MiB each, files written.
tarvix::CallPlan twoRunsTwoCounts() {
    tarvix::CallPlan plan;
    plan.run.iterations = 4;
    plan.run.bufferSize = mebibyte;
    plan.run.writeToFile = true;
    plan.threadCounts = {1, 4};
    plan.runs = {tarvix::rowNamed("mt"), tarvix::rowNamed("pcg64")};
    return plan;
}

void expectEstimate(const Estimate& actual, double seconds, bool complete) {
    EXPECT_DOUBLE_EQ(actual.seconds, seconds);
    EXPECT_EQ(actual.complete, complete);
}

// Passes scale with the workers per allowed processor (here 2), files with their bytes at the
// rate written so far; what has not been measured yet leaves the estimate incomplete.
TEST(CallTimeEstimate, LaterRunsFollowTheirGeneratorsPassesAndTheWritingRate) {
    tarvix::CallTimeEstimate estimate(twoRunsTwoCounts(), 2);
    ASSERT_EQ(estimate.runCount(), 4u);
    expectEstimate(estimate.passes(0), 0, false);
    expectEstimate(estimate.after(0), 0, false);

    // Mersenne-Twister with 1 worker: 2 s per pass, 1 MiB written in 2 s.
    estimate.runFinished(0, {1, 8, 2, mebibyte});
    expectEstimate(estimate.passes(2), 2 * 4 * 2, true);
    expectEstimate(estimate.writing(2), 8, true);
    // PCG64 with 1 worker: passes unknown; then both with 4 workers.
    expectEstimate(estimate.after(0), (1 + 0 + 2) + (1 + 16 + 8) + (1 + 0 + 8), false);

    // PCG64 with 1 worker: 1 s per pass.
    estimate.runFinished(1, {1, 4, 2, mebibyte});
    expectEstimate(estimate.after(1), (1 + 16 + 8) + (1 + 1 * 4 * 2 + 8), true);
    expectEstimate(estimate.after(3), 0, true);
}

// Samples taken before the first run stand in for the generators and the preparation that no run
// has measured yet; a measured run replaces them, and a later sample does not undo that.
TEST(CallTimeEstimate, SamplesStandInUntilARunIsMeasured) {
    const tarvix::CallPlan plan = twoRunsTwoCounts();
    tarvix::CallTimeEstimate estimate(plan, 2);
    const double perByte = 0.5 / mebibyte;  // 0.5 s per pass of 1 MiB
    estimate.takeSample(plan.runs[0], perByte);
    estimate.takePreparationSample(3);
    expectEstimate(estimate.preparation(), 3, true);
    expectEstimate(estimate.passes(0), 0.5 * 4, true);
    // Four workers on two processors take twice as long.
    expectEstimate(estimate.passes(2), 0.5 * 4 * 2, true);
    expectEstimate(estimate.passes(1), 0, false);
    // No file has been written yet, so its writing is unknown.
    expectEstimate(estimate.whole(0), 3 + 2, false);

    estimate.runFinished(0, {1, 8, 2, mebibyte});
    estimate.takeSample(plan.runs[0], perByte);
    estimate.takePreparationSample(3);
    expectEstimate(estimate.passes(0), 8, true);
    expectEstimate(estimate.preparation(), 1, true);
    expectEstimate(estimate.whole(2), 1 + 16 + 8, true);
}

TEST(CallTimeEstimate, RunsWithoutFilesHaveNothingToWrite) {
    tarvix::CallPlan plan = twoRunsTwoCounts();
    plan.runs = {tarvix::rowNamed("dummy"), tarvix::rowNamed("mt")};
    tarvix::CallTimeEstimate estimate(plan, 8);
    EXPECT_EQ(estimate.bytesToWrite(0), 0);
    EXPECT_EQ(estimate.bytesToWrite(3), 4 * mebibyte);
    expectEstimate(estimate.writing(0), 0, true);
    plan.run.writeToFile = false;
    EXPECT_EQ(tarvix::CallTimeEstimate(plan, 8).bytesToWrite(3), 0);
}

TEST(ProgressTexts, DurationsInMinutesAndHoursAndEstimatesThatSayWhatTheyCover) {
    EXPECT_EQ(tarvix::durationText(0), "0:00");
    EXPECT_EQ(tarvix::durationText(59.6), "1:00");
    EXPECT_EQ(tarvix::durationText(754), "12:34");
    EXPECT_EQ(tarvix::durationText(3599.4), "59:59");
    EXPECT_EQ(tarvix::durationText(3600), "1:00:00");
    EXPECT_EQ(tarvix::durationText(3725), "1:02:05");
    EXPECT_EQ(tarvix::durationText(-3), "0:00");
    EXPECT_EQ(tarvix::estimateText({42, true}), "0:42");
    EXPECT_EQ(tarvix::estimateText({42, false}), "mind. 0:42");
    EXPECT_EQ(tarvix::estimateText({0.2, false}), "?");
    EXPECT_EQ(tarvix::estimateText({0, true}), "0:00");
}

double fakeNow = 0;
double fakeClock() {
    return fakeNow;
}

// Plays one run of the call on the display: 1 s to prepare, 8 s of 4 passes, 2 s of writing.
void playRun(tarvix::ProgressDisplay& display, std::string_view label, std::int32_t threads,
             std::int64_t bytes) {
    display.runStarting(label, threads);
    fakeNow += 1;
    display.passesStarting();
    for (int pass = 1; pass <= 4; ++pass) {
        fakeNow += 2;
        display.passesRunning(pass);
    }
    display.passesEnded();
    fakeNow += 2;
    display.bytesWritten(bytes, bytes);
    display.writingPaused();
    display.runEnded();
}

class ProgressDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override { fakeNow = 1000; }

    tarvix::ProgressDisplay display(bool terminal, bool besideOutput, int columns) {
        tarvix::ProgressConsole console;
        console.stream = &stream_;
        console.terminal = terminal;
        console.besideOutput = besideOutput;
        console.columns = columns;
        return tarvix::ProgressDisplay(twoRunsTwoCounts(), 2, console, &fakeClock);
    }

    std::ostringstream stream_;
};

// Elsewhere than on a terminal: one line per run when it ends, at its last pass, with the call's
// estimate from the runs so far.
TEST_F(ProgressDisplayTest, InAFileEachRunWritesOneLineWhenItEnds) {
    auto progress = display(false, false, 0);
    playRun(progress, "Mersenne-Twister", 1, mebibyte);
    EXPECT_EQ(stream_.str(),
              "Mersenne-Twister, 1 Thread: Durchgang 4/4, noch 0:00, Aufruf noch mind. 0:37, "
              "seit 0:11, 1/1 MByte geschrieben\n");
    playRun(progress, "PCG64", 1, mebibyte);
    playRun(progress, "Mersenne-Twister", 4, 4 * mebibyte);
    playRun(progress, "PCG64", 4, 4 * mebibyte);
    const auto lines = testsupport::linesOf(stream_.str());
    ASSERT_EQ(lines.size(), 4u);
    // After the first two, every run's passes and the writing rate are known.
    EXPECT_EQ(lines[1],
              "PCG64, 1 Thread: Durchgang 4/4, noch 0:00, Aufruf noch 0:50, seit 0:11, 1/1 MByte "
              "geschrieben");
    EXPECT_EQ(lines[3],
              "PCG64, 4 Threads: Durchgang 4/4, noch 0:00, Aufruf noch 0:00, seit 0:11, 4/4 MByte "
              "geschrieben");
}

// On a terminal beside the run's own text: after "Generieren ..." the figures that fit the line,
// rewritten in place, and gone again, cursor and all, before the run's text goes on.
TEST_F(ProgressDisplayTest, OnATerminalTheTextIsRewrittenInPlaceAndTakenAway) {
    auto progress = display(true, true, 80);
    progress.runStarting("Mersenne-Twister", 1);
    fakeNow += 1;
    progress.passesStarting();
    // 79 usable columns, 35 taken by the label and "Generieren ...": the elapsed time no longer
    // fits.
    EXPECT_EQ(stream_.str(), " Durchgang 0/4, noch ?, Aufruf noch ?");
    // Three passes to go at 2 s each; the file's time is not known yet.
    fakeNow += 2;
    progress.passesRunning(1);
    const std::string first = " Durchgang 0/4, noch ?, Aufruf noch ?";
    const std::string second = " Durchgang 1/4, noch mind. 0:06";
    EXPECT_EQ(testsupport::asShownOnConsole(stream_.str()), second);
    // The shorter text blanks the rest of the longer one and steps back over the blanks.
    const std::string rest(first.size() - second.size(), ' ');
    EXPECT_EQ(stream_.str(), first + std::string(first.size(), '\b') + second + rest +
                                 std::string(rest.size(), '\b'));
    progress.passesEnded();
    EXPECT_EQ(testsupport::asShownOnConsole(stream_.str()), "");

    // While the file is written: the MByte written first.
    progress.bytesWritten(mebibyte, mebibyte);
    EXPECT_EQ(testsupport::asShownOnConsole(stream_.str()), " 1/1 MByte geschrieben, noch 0:00");
    progress.writingPaused();
    progress.runEnded();
    EXPECT_EQ(testsupport::asShownOnConsole(stream_.str()), "");
}

// A wide terminal shows every figure; one too narrow for the first shows nothing. Without the
// run's own text on the line, the display names the run itself.
TEST_F(ProgressDisplayTest, TheLineHoldsWhatFitsAndNamesTheRunWhenAlone) {
    auto wide = display(true, true, 200);
    wide.runStarting("PCG64", 4);
    wide.passesStarting();
    EXPECT_EQ(stream_.str(), " Durchgang 0/4, noch ?, Aufruf noch ?, seit 0:00");

    stream_.str("");
    auto narrow = display(true, true, 40);
    narrow.runStarting("PCG64", 4);
    narrow.passesStarting();
    EXPECT_EQ(stream_.str(), "");

    stream_.str("");
    auto alone = display(true, false, 0);
    alone.runStarting("PCG64", 4);
    alone.passesStarting();
    EXPECT_EQ(stream_.str(), "PCG64, 4 Threads: Durchgang 0/4, noch ?, Aufruf noch ?, seit 0:00");
}

// The terminal's last column stays free, so a text exactly as wide as the terminal leaves out its
// last figure, and one column more shows it.
TEST_F(ProgressDisplayTest, TheLastColumnStaysFree) {
    const std::string full = "PCG64, 4 Threads: Durchgang 0/4, noch ?, Aufruf noch ?, seit 0:00";
    const std::string withoutLast = "PCG64, 4 Threads: Durchgang 0/4, noch ?, Aufruf noch ?";
    const int width = static_cast<int>(full.size());
    for (const auto& [columns, shown] :
         {std::pair{width, withoutLast}, std::pair{width + 1, full}}) {
        stream_.str("");
        auto progress = display(true, false, columns);
        progress.runStarting("PCG64", 4);
        progress.passesStarting();
        EXPECT_EQ(stream_.str(), shown) << columns << " columns";
    }
}

}  // namespace
