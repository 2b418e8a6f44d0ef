/*
 * Turns a call's plan into the list of files it will write, with the byte totals of the run files.
 * Runs that share a file name are merged into one entry by fileNamed, while result files are
 * appended after them without sizes. The totals saturate instead of wrapping, so a huge request
 * cannot look small.
 */
#include "tarvix/plan/planned_files.h"

#include <algorithm>

#include "tarvix/common/byte_counts.h"

namespace tarvix {
namespace {
// The bytes of one run: every worker's buffer.
std::uint64_t runBytes(std::int32_t threadCount, std::int64_t bufferSize) {
    // Negative values become 0 before the cast, which would otherwise turn them into huge unsigned
    // counts.
    return saturatingProduct(static_cast<std::uint64_t>(std::max<std::int32_t>(threadCount, 0)),
                             static_cast<std::uint64_t>(std::max<std::int64_t>(bufferSize, 0)));
}

PlannedFile& fileNamed(std::vector<PlannedFile>& files, const std::string& name, bool append) {
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const PlannedFile& file) { return file.name == name; });
    if (found != files.end()) {
        return *found;
    }
    // The reference returned is good until the next push_back, which may move the entries.
    files.push_back({name, FileRole::runData, append});
    return files.back();
}
}  // namespace

std::vector<PlannedFile> plannedFiles(const CallPlan& plan) {
    std::vector<PlannedFile> files;
    if (plan.run.writeToFile) {
        for (const RunRow* row : plan.runs) {
            if (row->fileName.empty()) {
                continue;
            }
            PlannedFile& file = fileNamed(files, std::string(row->fileName), plan.run.append);
            for (const std::int32_t threadCount : plan.threadCounts) {
                const std::uint64_t bytes = runBytes(threadCount, plan.run.bufferSize);
                // With thread counts 1 and 4, one row adds 5 buffers to allRunsBytes, while
                // largestRunBytes stays at 4.
                file.largestRunBytes = std::max(file.largestRunBytes, bytes);
                file.allRunsBytes = saturatingSum(file.allRunsBytes, bytes);
            }
        }
    }
    if (!plan.results.jsonFile.empty()) {
        // No search by name here: a result file gets its own entry even if a run file has the same
        // name.
        files.push_back({plan.results.jsonFile, FileRole::json});
    }
    if (!plan.results.csvFile.empty()) {
        files.push_back({plan.results.csvFile, FileRole::csv});
    }
    return files;
}

std::string describedName(const PlannedFile& file) {
    switch (file.role) {
        case FileRole::json:
            return "--json " + file.name;
        case FileRole::csv:
            return "--csv " + file.name;
        case FileRole::runData:
            break;
    }
    return file.name;
}

}  // namespace tarvix
