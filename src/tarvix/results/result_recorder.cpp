#include "tarvix/results/result_recorder.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <utility>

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
// warnings: what no real run's entry can outgrow. Its lists of workers (their processors, their
// start states) have `workers` entries: a real run's have one per thread.
RunResult widestRun(const RunRow& row, std::int32_t threadCount, const ResultFormat& format,
                    std::int32_t workers) {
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
    run.pinnedProcessors.assign(static_cast<std::size_t>(workers), 2'147'483'647);
    if (format.startStates && row.recordsItsState()) {
        const WorkerStart widestStart{
            std::vector<std::uint64_t>(row.recordedStateWords, ~std::uint64_t{0}), manyDigits};
        run.workerStarts.assign(static_cast<std::size_t>(workers), widestStart);
    }
    return run;
}

using Document = std::string (*)(const MeasurementRecord& record, const ResultFormat& format);

// The bytes that a run's lists of workers add to a document: the same for every worker, and a
// separator between two, so that two sizes give them for any count. The rest of the entry is
// written without the lists, so the lists of a thousand threads in hundreds of counts are never
// held at once.
class WorkerListBytes {
  public:
    WorkerListBytes(const MeasurementRecord& header, const ResultFormat& format, Document document)
        : header_(header), format_(format), document_(document) {}

    std::uint64_t of(const RunRow& row, std::int32_t workers) {
        auto known = perRow_.find(&row);
        if (known == perRow_.end()) {
            const std::uint64_t none = sizeWith(row, 0);
            const std::uint64_t one = sizeWith(row, 1) - none;
            known = perRow_.try_emplace(&row, one, sizeWith(row, 2) - none - one).first;
        }
        const auto [first, further] = known->second;
        return workers <= 0 ? 0 : first + static_cast<std::uint64_t>(workers - 1) * further;
    }

  private:
    std::uint64_t sizeWith(const RunRow& row, std::int32_t workers) const {
        MeasurementRecord single = header_;
        single.runs = {widestRun(row, 1, format_, workers)};
        return document_(single, format_).size();
    }

    const MeasurementRecord& header_;
    const ResultFormat& format_;
    Document document_;
    // The first worker's bytes and each further one's.
    std::map<const RunRow*, std::pair<std::uint64_t, std::uint64_t>> perRow_;
};

// The size of `document` for the widest runs of `plan`: the entries without their lists of
// workers, and the lists' bytes counted one row at a time.
std::uint64_t widestDocumentBytes(const CallPlan& plan, const MeasurementRecord& withoutLists,
                                  const ResultFormat& format, Document document) {
    MeasurementRecord header = withoutLists;
    header.runs.clear();
    WorkerListBytes lists(header, format, document);
    std::uint64_t bytes = document(withoutLists, format).size();
    for (const std::int32_t threadCount : plan.threadCounts) {
        for (const RunRow* row : plan.runs) {
            bytes += lists.of(*row, threadCount);
        }
    }
    return bytes;
}

// Null gives false, so update() needs its own null test while finish() skips a missing file
// through this one.
bool writesOnceAtTheEnd(const platform::OutputFile* file) {
    return file != nullptr && !file->isRegularFile();
}
}  // namespace

std::string currentDate() {
    const std::time_t now = std::time(nullptr);
    // The text takes 25 characters and a terminator, which fits in 32; the offset can be a literal
    // because gmtime yields UTC.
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
    MeasurementRecord withoutLists = record_;
    for (const std::int32_t threadCount : plan.threadCounts) {
        for (const RunRow* row : plan.runs) {
            withoutLists.runs.push_back(widestRun(*row, threadCount, format_, 0));
            recordBytes_ += recordedRunBytes(*row, threadCount);
        }
    }
    if (!json_.name.empty()) {
        jsonBytes_ = widestDocumentBytes(plan, withoutLists, format_, &jsonDocument);
    }
    if (!csv_.name.empty()) {
        csvBytes_ = widestDocumentBytes(plan, withoutLists, format_, &csvDocument);
    }
}

std::uint64_t ResultRecorder::recordedRunBytes(const RunRow& row, std::int32_t threadCount) const {
    const auto workers = static_cast<std::uint64_t>(threadCount);
    std::uint64_t bytes = sizeof(RunResult) + perRunWorkingBytes + workers * sizeof(std::int32_t);
    if (format_.startStates && row.recordsItsState()) {
        bytes += workers * (sizeof(WorkerStart) + row.recordedStateWords * sizeof(std::uint64_t));
    }
    return bytes;
}

std::uint64_t ResultRecorder::jsonBytesAtMost() const {
    return jsonBytes_;
}

std::uint64_t ResultRecorder::csvBytesAtMost() const {
    return csvBytes_;
}

std::uint64_t ResultRecorder::memoryBytesAtMost() const {
    // A document is built by appending, which may leave twice its bytes reserved, and is then
    // copied once; one document is made at a time.
    constexpr std::uint64_t documentCopies = 3;
    return recordBytes_ + documentCopies * std::max(jsonBytes_, csvBytes_);
}

std::vector<RunResult> widestRuns(const CallPlan& plan) {
    std::vector<RunResult> runs;
    for (const std::int32_t threadCount : plan.threadCounts) {
        for (const RunRow* row : plan.runs) {
            runs.push_back(widestRun(*row, threadCount, plan.results, threadCount));
        }
    }
    return runs;
}

void ResultRecorder::writeTo(platform::OutputFile* json, platform::OutputFile* csv) {
    json_.file = json;
    csv_.file = csv;
    update();
}

void ResultRecorder::add(const RunResult& result) {
    // The run must be in the record before update(), which builds each document from the whole
    // record.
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
