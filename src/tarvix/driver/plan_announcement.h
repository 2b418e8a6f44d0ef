// --progress begins with the call's plan, on standard error, before the first run: the runs and
// thread counts, the bytes that each file system will receive, how long the call is likely to
// take, and where the call departs from the words as written. A call that would run for hours,
// write gigabytes or ignore half its command line says so before it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tarvix/driver/call_files.h"
#include "tarvix/driver/time_estimate.h"
#include "tarvix/plan/call_plan.h"

namespace tarvix {

// The run files of a call that lie on one file system, or that lead to none (a device, a pipe).
struct FileSystemShare {
    // The first of them, in the order the call takes its files, which names the file system.
    std::string firstFile;
    bool onFileSystem = true;
    std::int32_t files = 0;
    // What the runs write there, every run's buffers, and what of that the files hold at the
    // end: the last run's buffers of each file, or with --append all of them.
    std::uint64_t writtenBytes = 0;
    std::uint64_t keptBytes = 0;
};

// The file system of a run file of the call; none when it leads to a device or a pipe.
using FileSystemOf = std::function<std::optional<std::uint64_t>(const std::string& fileName)>;

// The run files of the plan, grouped by file system in the order of their first files.
std::vector<FileSystemShare> fileSystemShares(const CallPlan& plan,
                                              const FileSystemOf& fileSystemOf);

// Samples every generator of the plan and a run's warm-up (bench/pass_sample.h) into `estimate`.
void samplePlannedRuns(const CallPlan& plan, CallTimeEstimate& estimate);

// The lines of the plan, without line ends, each beginning with "Plan: ". The time is that of
// the preparations and passes that `estimate` knows before the first run; the writing of the
// files, which no sample measures, comes on top. The runs that take more than half of it are
// named when they are fewer than half of the generators.
std::vector<std::string> planLines(const CallPlan& plan, const CallTimeEstimate& estimate,
                                   const std::vector<FileSystemShare>& shares);

// Samples the runs into `estimate` and prints the plan's lines on standard error.
void announcePlan(const CallPlan& plan, CallFiles& files, CallTimeEstimate& estimate);

}  // namespace tarvix
