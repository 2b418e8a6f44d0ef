// The files of one call, held from before its first run to its end.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/output_file.h"
#include "tarvix/plan/call_plan.h"
#include "tarvix/plan/planned_files.h"

namespace tarvix {

// What the result documents of the call may grow to.
struct ResultDocumentSizes {
    std::uint64_t json = 0;
    std::uint64_t csv = 0;
};

// Takes every file of the plan (plannedFiles) in order before the first run: opens it without
// changing a byte and locks it for the whole call, so that another call in the same place is
// refused before it has touched anything and the files end up as one call's whole set. Taking
// them ends the program with a German line and exit code 1, before any byte of any file changes
// and with every file that it created removed again, when
//   - two names lead to one file (the same name, a hard link, a symbolic link),
//   - a name is a symbolic link that is not to be followed (platform/output_file.h),
//   - a file cannot be opened, or another program holds it,
//   - a file is the regular file that standard output or standard error writes, or
//   - the files on one file system need more than it has free: for a run file that the runs
//     empty, its largest run less what it holds now; for one that they append to, all its runs;
//     for a result file twice its largest document, which is written beside the old one.
// Devices and pipes are neither locked nor counted.
class CallFiles {
  public:
    CallFiles(const CallPlan& plan, const ResultDocumentSizes& resultSizes);
    CallFiles(const CallFiles&) = delete;
    CallFiles& operator=(const CallFiles&) = delete;

    // The held run file of that name; null when the call writes no such file.
    platform::OutputFile* runFile(std::string_view fileName);
    // The result files; null when not asked for.
    platform::OutputFile* jsonFile();
    platform::OutputFile* csvFile();

    // Closes every file; ends the program when a close reports a failed write.
    void close();

  private:
    struct HeldFile {
        PlannedFile planned;
        platform::OutputFile file;
    };

    void take(const PlannedFile& planned);
    // Refuses `candidate` when a held file other than its own has `identity`.
    void refuseSameFile(const PlannedFile& candidate, const platform::FileIdentity& identity,
                        const HeldFile* candidatesOwn) const;
    void refuseBeyondFreeSpace(const ResultDocumentSizes& resultSizes) const;
    platform::OutputFile* fileWithRole(FileRole role, std::string_view name);

    std::vector<HeldFile> files_;
};

}  // namespace tarvix
