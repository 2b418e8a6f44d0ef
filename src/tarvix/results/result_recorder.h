// The result files that the command line asks for (--json, --csv).
#pragma once

#include <string>
#include <vector>

#include "platform/output_file.h"
#include "tarvix/bench/run_result.h"
#include "tarvix/plan/call_plan.h"
#include "tarvix/results/measurement_record.h"

namespace tarvix {

// Takes down the call and the machine, opens the files before the first run, so that a name that
// cannot be written ends the program before the runs rather than after them, collects every
// run's figures, and writes the files once all runs have taken place. Without result files and
// without --details it does nothing at all.
class ResultRecorder {
  public:
    explicit ResultRecorder(const CallPlan& plan);

    // Opens (and empties) the files; ends the program with exit code 1 when one cannot be opened.
    void openFiles();

    void add(const std::vector<RunResult>& results);

    // Writes and closes the files; ends the program with exit code 1 when that fails.
    void write();

    // What has been taken down so far: the call, the machine and the runs added.
    const MeasurementRecord& record() const { return record_; }

  private:
    std::string jsonName_;
    std::string csvName_;
    platform::OutputFile json_;
    platform::OutputFile csv_;
    MeasurementRecord record_;
};

// The current time as ISO 8601 in UTC, e.g. "2026-12-22T06:14:51+00:00".
std::string currentDate();

}  // namespace tarvix
