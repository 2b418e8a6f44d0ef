#include "tarvix/driver/call_files.h"

#include <algorithm>
#include <map>

#include "tarvix/common/byte_counts.h"
#include "tarvix/common/program_failures.h"
#include "tarvix/plan/run_table.h"

namespace tarvix {
namespace {
// The file of every run the program knows, whichever runs this call makes.
std::vector<std::string> runFileNames() {
    std::vector<std::string> names;
    for (const RunRow& row : runTable()) {
        if (!row.fileName.empty()) {
            names.emplace_back(row.fileName);
        }
    }
    return names;
}
}  // namespace

CallFiles::CallFiles(const CallPlan& plan, const ResultDocumentSizes& resultSizes) {
    const std::vector<PlannedFile> planned = plannedFiles(plan);
    // The held files never move: the runs and the recorder keep pointers to them.
    files_.reserve(planned.size());
    for (const PlannedFile& file : planned) {
        take(file);
    }
    refuseBeyondFreeSpace(resultSizes);
    // Only a call that goes ahead changes anything: then the run files that a killed call of the
    // program made and never wrote go, in the directory of the call's own.
    platform::removeLeftovers(".", runFileNames());
}

void CallFiles::take(const PlannedFile& planned) {
    // A file held already would refuse its second name as if another program held it.
    if (const auto existing = platform::regularFileIdentity(planned.name)) {
        refuseSameFile(planned, *existing, nullptr);
    }
    HeldFile& held = files_.emplace_back(HeldFile{planned, {}});
    failUnlessOpened(held.file.hold(planned.name, planned.append), planned.name);
    if (!held.file.isRegularFile()) {
        return;
    }
    const auto identity = held.file.identity();
    if (!identity) {
        return;
    }
    // Where the system lets one file be locked twice, the name check above is all there is;
    // this one also sees a name that leads to a file only now.
    refuseSameFile(planned, *identity, &held);
    // Standard input too: the program never reads it, and would overwrite what it came from.
    if (identity == platform::standardInputFile()) {
        failStandardStream(describedName(planned), StandardStream::input);
    }
    if (identity == platform::standardOutputFile()) {
        failStandardStream(describedName(planned), StandardStream::output);
    }
    if (identity == platform::standardErrorFile()) {
        failStandardStream(describedName(planned), StandardStream::error);
    }
}

void CallFiles::refuseSameFile(const PlannedFile& candidate, const platform::FileIdentity& identity,
                               const HeldFile* candidatesOwn) const {
    for (const HeldFile& held : files_) {
        if (&held != candidatesOwn && held.file.isRegularFile() &&
            held.file.identity() == identity) {
            failSameFile(describedName(held.planned), describedName(candidate));
        }
    }
}

void CallFiles::refuseBeyondFreeSpace(const ResultDocumentSizes& resultSizes) const {
    struct FileSystemNeed {
        const HeldFile* first = nullptr;
        std::uint64_t freeBytes = 0;
        std::uint64_t neededBytes = 0;
    };
    // Keyed by file system, because files that fit one by one may not fit together: two needs of
    // 600 MByte each exceed 1000 MByte free.
    std::map<std::uint64_t, FileSystemNeed> needs;
    for (const HeldFile& held : files_) {
        const auto room = held.file.isRegularFile() ? held.file.room() : std::nullopt;
        if (!room) {
            continue;
        }
        // For an emptied run file, a largest run of 3072 MByte with 1024 allocated leaves a need
        // of 2048. With 4096 allocated the min makes it 0, where a plain unsigned subtraction
        // would wrap to a huge need.
        std::uint64_t needed = 0;
        switch (held.planned.role) {
            case FileRole::runData:
                // The first run to write an emptied file frees what it holds.
                needed = held.planned.append
                             ? held.planned.allRunsBytes
                             : held.planned.largestRunBytes - std::min(held.planned.largestRunBytes,
                                                                       held.file.allocatedBytes());
                break;
            case FileRole::json:
                needed = saturatingSum(resultSizes.json, resultSizes.json);
                break;
            case FileRole::csv:
                needed = saturatingSum(resultSizes.csv, resultSizes.csv);
                break;
        }
        // try_emplace leaves an existing entry alone, so `first` stays the earliest file on that
        // file system, the one the failure line names.
        FileSystemNeed& need =
            needs.try_emplace(room->fileSystem, FileSystemNeed{&held}).first->second;
        need.freeBytes = room->freeBytes;
        need.neededBytes = saturatingSum(need.neededBytes, needed);
    }
    for (const auto& [fileSystem, need] : needs) {
        // A need equal to the free space is accepted.
        if (need.neededBytes > need.freeBytes) {
            failBeyondFreeSpace(describedName(need.first->planned), need.neededBytes,
                                need.freeBytes);
        }
    }
}

platform::OutputFile* CallFiles::fileWithRole(FileRole role, std::string_view name) {
    for (HeldFile& held : files_) {
        // The name counts for run files alone, of which a call may have several; the json and csv
        // lookups pass an empty one.
        if (held.planned.role == role && (role != FileRole::runData || held.planned.name == name)) {
            return &held.file;
        }
    }
    return nullptr;
}

platform::OutputFile* CallFiles::runFile(std::string_view fileName) {
    // A run without a file name gets null straight away, with no search.
    return fileName.empty() ? nullptr : fileWithRole(FileRole::runData, fileName);
}

platform::OutputFile* CallFiles::jsonFile() {
    return fileWithRole(FileRole::json, {});
}

platform::OutputFile* CallFiles::csvFile() {
    return fileWithRole(FileRole::csv, {});
}

void CallFiles::close() {
    for (HeldFile& held : files_) {
        if (!held.file.stillNamed()) {
            failNameLost(held.planned.name);
        }
        if (!held.file.closeAndConfirmWrites()) {
            failWriting(held.planned.name);
        }
    }
}

}  // namespace tarvix
