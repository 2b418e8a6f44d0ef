// The result files that the command line asks for (--json, --csv).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "tarvix/bench/run_result.h"
#include "tarvix/plan/call_plan.h"
#include "tarvix/results/measurement_record.h"

namespace tarvix {

// Takes down the call and the machine before the first run, collects every run's figures, and
// keeps the result files up to date: after every run a regular result file holds the whole
// document of the runs so far (platform::OutputFile::replaceContents), so that a call that ends
// early leaves documents of every finished run. A device or a pipe, which cannot be replaced,
// gets its document once, when all runs have taken place. Without result files and without
// --details it does nothing at all.
class ResultRecorder {
  public:
    explicit ResultRecorder(const CallPlan& plan);

    // The most that the call's JSON and CSV documents will take, with every run of the plan.
    std::uint64_t jsonBytesAtMost() const;
    std::uint64_t csvBytesAtMost() const;
    // The most memory that the recorder holds at once: the record of every run of the plan, and a
    // document being made of it. The estimates above are made without holding their documents.
    std::uint64_t memoryBytesAtMost() const;

    // Writes to these files from now on (null: not asked for), the documents of no run yet
    // right away. The files are held by the caller until the call ends.
    void writeTo(platform::OutputFile* json, platform::OutputFile* csv);

    // Adds a finished run's figures and brings the regular result files up to date. Ends the
    // program with exit code 1 when a file cannot be written.
    void add(const RunResult& result);

    // After the last run: writes the devices' and pipes' documents; ends the program with exit
    // code 1 when that fails.
    void finish();

    // What has been taken down so far: the call, the machine and the runs added.
    const MeasurementRecord& record() const { return record_; }

  private:
    struct ResultFile {
        std::string name;
        platform::OutputFile* file = nullptr;
        std::string (*document)(const MeasurementRecord& record, const ResultFormat& format);
    };

    void update();
    // What the record holds for one run of `row` with `threadCount` workers.
    std::uint64_t recordedRunBytes(const RunRow& row, std::int32_t threadCount) const;

    // Beside each run's own figures: its share of the warnings and the numbering that a
    // document's writer makes while it writes.
    static constexpr std::uint64_t perRunWorkingBytes = 4096;

    // What goes into the files, as the plan says: handed to every document's writer.
    ResultFormat format_;
    ResultFile json_;
    ResultFile csv_;
    MeasurementRecord record_;
    std::uint64_t recordBytes_ = 0;
    std::uint64_t jsonBytes_ = 0;
    std::uint64_t csvBytes_ = 0;
};

// The runs of `plan`, each with the widest figures it may show and every list of its workers
// whole: no document of the call outgrows a document of these, which jsonBytesAtMost and
// csvBytesAtMost measure without making it.
std::vector<RunResult> widestRuns(const CallPlan& plan);

// The current time as ISO 8601 in UTC, e.g. "2026-12-22T06:14:51+00:00".
std::string currentDate();

}  // namespace tarvix
