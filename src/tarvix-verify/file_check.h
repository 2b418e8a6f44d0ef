// One file of a call checked: its statistics, and where the result file recorded its workers'
// streams, every recorded buffer compared byte for byte with its stream made anew. One pass over
// the file in order, a few MiB at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tarvix-verify/call_record.h"
#include "tarvix-verify/file_statistics.h"
#include "tarvix-verify/verdict.h"

namespace verify {

// A recorded worker's buffer in the file.
struct RecordedBuffer {
    std::string run;
    std::size_t worker = 0;
    // A generator that records its state.
    const generators::CatalogueEntry* generator = nullptr;
    std::vector<std::uint64_t> startState;
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};

// What the call left in one file, as its result file tells.
struct FilePlan {
    std::string name;
    // Whether any run of the file recorded its workers' streams.
    bool streamsRecorded = false;
    // In the order of their offsets, none overlapping another.
    std::vector<RecordedBuffer> buffers;
    // The bytes of the passes before each worker's last one.
    std::uint64_t skippedBytes = 0;
    // Where the recorded buffers end: the call wrote nothing behind it.
    std::optional<std::uint64_t> recordedEnd;
};

// The files of a call, each once, in the order of their first runs. Throws RecordError where
// the record contradicts itself (buffers that overlap).
std::vector<FilePlan> planFiles(const CallRecord& record);

struct BufferResult {
    std::string run;
    std::size_t worker = 0;
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    // The first byte of the file that differs from the stream, or where the file ends before the
    // buffer does.
    std::optional<std::uint64_t> firstDifference;
};

struct FileReport {
    std::string name;
    std::uint64_t size = 0;
    FileFigures figures;
    StatisticsVerdict verdict;
    bool streamsRecorded = false;
    std::vector<BufferResult> buffers;
    // Bytes behind the recorded buffers, which no run of the call wrote: from this offset on.
    std::optional<std::uint64_t> unrecordedFrom;

    bool streamsMatch() const;
    bool passed() const { return streamsMatch() && verdict.passed(); }
};

// A file that cannot be checked, with the German line that says why.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Checks the file `plan` names in `directory`. Throws FileError.
FileReport checkFile(const FilePlan& plan, const std::filesystem::path& directory);

}  // namespace verify
