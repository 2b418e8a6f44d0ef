/*
 * Carries one call from the command line to the exit code. runProgram prepares the process, turns
 * the words into a CallPlan, takes the files and then hands each thread count to the planned runs,
 * whose results reach the recorder through a callback. The plan is not changed after it is made;
 * the recorder and the held files are shared by the later steps and live until the end. Report
 * lines go to standard output, notes and progress to standard error.
 */
#include "tarvix/driver/driver.h"

#include <iostream>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/interruptions.h"
#include "platform/process_setup.h"
#include "platform/system_info.h"
#include "platform/system_limits.h"
#include "platform/threads.h"
#include "tarvix/bench/memory_reserve.h"
#include "tarvix/bench/run_limits.h"
#include "tarvix/command_line/call_planning.h"
#include "tarvix/command_line/option_loop.h"
#include "tarvix/common/program_failures.h"
#include "tarvix/driver/call_files.h"
#include "tarvix/driver/feature_report.h"
#include "tarvix/driver/plan_announcement.h"
#include "tarvix/driver/progress_display.h"
#include "tarvix/plan/stuck_instruction_guard.h"
#include "tarvix/results/details_table.h"
#include "tarvix/results/result_recorder.h"

namespace tarvix {
namespace {
void printLine(const std::string& line) {
    platform::printLine(std::cout, line);
}

void printThreadCountHeader(std::int32_t threadCount) {
    printLine("");
    printLine("... in " + std::to_string(threadCount) + " Thread" + (threadCount == 1 ? "" : "s") +
              ":");
}

std::uint32_t allowedProcessors() {
    platform::SYSTEM_INFO info{};
    platform::GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

ProgressConsole progressOnStandardError() {
    ProgressConsole console;
    console.stream = &std::cerr;
    console.terminal = platform::isTerminal(platform::ConsoleStream::error);
    // True only when both streams are terminals; redirecting either one makes it false.
    console.besideOutput =
        console.terminal && platform::isTerminal(platform::ConsoleStream::output);
    console.columns = platform::terminalColumns(platform::ConsoleStream::error);
    return console;
}

// After the last run: an empty line, the table of every run's passes, and the warnings.
void printDetails(const MeasurementRecord& record) {
    printLine("");
    for (const std::string& line : detailsLines(record)) {
        printLine(line);
    }
}
}  // namespace

void guardAgainstStuckInstruction(const CallPlan& plan) {
    // Skipping the vendor check refuses nothing by itself: a plan in which no run executes the
    // instruction passes.
    if (plan.vendorCheck == generators::VendorCheck::skipped &&
        plan.runsExecute(Instruction::hardwareRandom)) {
        refuseStuckInstruction();
    }
}

void prepareRuns(const CallPlan& plan) {
    printCpuFeatures(plan.verbosity);
    if (plan.verbosity >= 1) {
        printLine("");
        printLine("Generieren von " + std::to_string(plan.run.iterations) + "x" +
                  std::to_string(plan.bufferMbyte) + " MByte ...");
    }
    using namespace platform::windows_names;  // HIGH_PRIORITY_CLASS, a macro on Windows
    // The result is not looked at, so a call that is denied the class still goes on to its runs.
    platform::SetPriorityClass(platform::GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

void noteNamedRunsLeftOut(const CallPlan& plan) {
    for (const LeftOutRun& run : plan.namedRunsLeftOut) {
        platform::printLine(std::cerr, "Hinweis: " + std::string(run.row->name) +
                                           " findet nicht statt: " + whyLeftOut(run, "tarvix"));
    }
}

void runThreadCount(std::int32_t threadCount, const CallPlan& plan, CallFiles& files,
                    const RunFinished& finished, RunObserver* observer) {
    for (const RunRow* row : plan.runs) {
        row->run(threadCount, plan.run, files.runFile(row->fileName), observer, finished);
    }
}

void runAllThreadCounts(const CallPlan& plan, CallFiles& files, const RunFinished& finished,
                        RunObserver* observer) {
    // Thread counts are the outer loop: counts 1 and 4 with runs A and B give A1, B1, A4, B4. The
    // last count is therefore the last to write each run file, which fileSystemShares relies on
    // for the bytes that stay.
    for (const std::int32_t threadCount : plan.threadCounts) {
        if (plan.verbosity >= 1) {
            printThreadCountHeader(threadCount);
        }
        runThreadCount(threadCount, plan, files, finished, observer);
    }
}

int runProgram(int argc, char** argv) {
    // Comes first, because a file opened while a standard stream is closed could get that stream's
    // descriptor and receive the lines meant for it.
    platform::occupyClosedStandardStreams();
    platform::ignoreWriteSignals();
    platform::handleInterruptions();
    // The parser reorders argv; the result files record the words as given.
    const std::vector<std::string> commandLine(argv, argv + argc);
    const CallPlan plan = planCall(readCommandLine(argc, argv), commandLine);
    if (!plan.libraryRuns.empty()) {
        // A library's code runs in the program from here on; its faults end the call as an
        // interruption does.
        platform::handleCrashes();
    }
    guardAgainstStuckInstruction(plan);
    ResultRecorder recorder(plan);
    noteNamedRunsLeftOut(plan);
    prepareRuns(plan);
    // Every refusal comes before the first run and before any byte of any file changes: the
    // system's limits first, then the files (call_files.h), which are held from here to the end.
    refuseRunsBeyondLimits(plan.largestThreadCount(), plan.run, platform::systemLimits(),
                           recorder.memoryBytesAtMost());
    // The recorder has to exist before the files, since its upper bounds for the two documents
    // enter the free-space check. It is given the files only once they are held.
    CallFiles files(plan, {recorder.jsonBytesAtMost(), recorder.csvBytesAtMost()});
    recorder.writeTo(files.jsonFile(), files.csvFile());
    reserveMemoryForRuns(plan.largestThreadCount(), plan.run);
    std::optional<ProgressDisplay> progress;
    if (plan.progress) {
        progress.emplace(plan, allowedProcessors(), progressOnStandardError());
        announcePlan(plan, files, progress->estimate());
    }
    // The callback refers to the recorder and the observer points into progress; both stay in this
    // frame beyond the last run. Without progress the observer is null.
    runAllThreadCounts(
        plan, files, [&recorder](const RunResult& result) { recorder.add(result); },
        progress ? &*progress : nullptr);
    // The recorder finishes while its files are still held. close ends the program on a failed
    // write, so the details table appears only after every file has closed without one.
    recorder.finish();
    files.close();
    if (plan.details) {
        printDetails(recorder.record());
    }
    // Stands last so that it comes after the details table, the final output of the call.
    failIfOutputLost();
    return 0;
}

}  // namespace tarvix
