#include "tarvix/results/result_recorder.h"

#include <ctime>

#include "platform/interruptions.h"
#include "platform/machine_facts.h"
#include "tarvix/common/program_failures.h"
#include "tarvix/common/version.h"
#include "tarvix/results/result_files.h"

namespace tarvix {
namespace {
CallSettings callSettingsOf(const CallPlan& plan) {
    CallSettings call;
    call.asGiven.bufferMbyte = plan.bufferMbyte;
    call.asGiven.arguments = plan.arguments;
    call.effective.iterations = plan.run.iterations;
    call.effective.threadCounts = plan.threadCounts;
    call.effective.writeToFile = plan.run.writeToFile;
    call.effective.writeToMemory = plan.run.writeToMemory;
    call.effective.bindToCore = plan.run.bindToCore;
    call.effective.append = plan.run.append;
    return call;
}

// A run whose every figure has more digits than a real one shows, and whose passes earn both
// warnings: what no real run's entry can outgrow.
RunResult widestRun(const RunRow& row, std::int32_t threadCount, const ResultFormat& format) {
    constexpr std::int64_t manyDigits = 999'999'999'999'999;
    RunResult run;
    run.generator = row;
    run.threadCount = threadCount;
    run.averageBestMs = manyDigits;
    run.wallMs = manyDigits;
    run.wall = {manyDigits, 3};
    run.rate = 1e15 / 3;
    run.invalid = manyDigits;
    run.exceeded = manyDigits;
    run.passMicroseconds = {1.0 / 3, 1e15 / 3, 1e15 / 3};
    // The widest processor number for every worker; one allowed processor, so that every run of
    // several threads has its warning too.
    run.allowedProcessors = 1;
    run.pinnedProcessors.assign(static_cast<std::size_t>(threadCount), 2'147'483'647);
    if (format.startStates && row.recordsItsState()) {
        const WorkerStart widestStart{
            std::vector<std::uint64_t>(row.recordedStateWords, ~std::uint64_t{0}), manyDigits};
        run.workerStarts.assign(static_cast<std::size_t>(threadCount), widestStart);
    }
    return run;
}

bool writesOnceAtTheEnd(const platform::OutputFile* file) {
    return file != nullptr && !file->isRegularFile();
}
}  // namespace

std::string currentDate() {
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", std::gmtime(&now));
    return text;
}

ResultRecorder::ResultRecorder(const CallPlan& plan)
    : format_(plan.results),
      json_{format_.jsonFile, nullptr, &jsonDocument},
      csv_{format_.csvFile, nullptr, &csvDocument} {
    if (json_.name.empty() && csv_.name.empty() && !plan.details) {
        return;
    }
    record_.date = currentDate();
    record_.executable = plan.executable;
    record_.version = std::string(projectVersion);
#ifdef NDEBUG
    record_.releaseBuild = true;
#else
    record_.releaseBuild = false;
#endif
    record_.machine = platform::describeMachine();
    record_.settings = callSettingsOf(plan);
    widest_ = record_;
    for (const std::int32_t threadCount : plan.threadCounts) {
        for (const RunRow* row : plan.runs) {
            widest_.runs.push_back(widestRun(*row, threadCount, format_));
        }
    }
}

std::uint64_t ResultRecorder::jsonBytesAtMost() const {
    return json_.name.empty() ? 0 : jsonDocument(widest_, format_).size();
}

std::uint64_t ResultRecorder::csvBytesAtMost() const {
    return csv_.name.empty() ? 0 : csvDocument(widest_, format_).size();
}

void ResultRecorder::writeTo(platform::OutputFile* json, platform::OutputFile* csv) {
    json_.file = json;
    csv_.file = csv;
    update();
}

void ResultRecorder::add(const RunResult& result) {
    record_.runs.push_back(result);
    update();
}

void ResultRecorder::update() {
    // An interruption waits until both files are replaced: neither is left half written, and
    // both hold the same runs.
    const platform::DeferredInterruptions interruptionsWait;
    for (const ResultFile* result : {&json_, &csv_}) {
        if (result->file == nullptr || writesOnceAtTheEnd(result->file)) {
            continue;
        }
        const std::string document = result->document(record_, format_);
        if (!result->file->replaceContents(document.data(),
                                           static_cast<std::int64_t>(document.size()))) {
            if (!result->file->stillNamed()) {
                failNameLost(result->name);
            }
            failWriting(result->name);
        }
    }
}

void ResultRecorder::finish() {
    for (const ResultFile* result : {&json_, &csv_}) {
        if (!writesOnceAtTheEnd(result->file)) {
            continue;
        }
        const std::string document = result->document(record_, format_);
        if (!result->file->write(document.data(), static_cast<std::int64_t>(document.size()))) {
            failWriting(result->name);
        }
    }
}

}  // namespace tarvix
