// The files of a call checked, one after the other: each file's size and every byte's owner
// against its plan, every recorded buffer compared byte for byte with its stream made anew, and the
// statistics of all its bytes, with the repeats across the call's files. A file is read once, in
// pieces that the call's threads test side by side (piece_statistics.h), while the stream of each
// recorded buffer is made straight into the bytes they compare with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tarvix-verify/data_file.h"
#include "tarvix-verify/file_plan.h"
#include "tarvix-verify/file_statistics.h"
#include "tarvix-verify/verdict.h"
#include "tarvix-verify/work_pool.h"

namespace verify {

struct BufferResult {
    std::string run;
    std::size_t worker = 0;
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    // The first byte of the file that differs from the stream, or where the file ends before the
    // buffer does.
    std::optional<std::uint64_t> firstDifference;
};

// Bytes of the file that no run wrote, at the file's offsets.
struct UnwrittenRange {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    // "vor dem Puffer von Worker 0 von Mersenne-Twister/threads:2", "nach dem letzten Puffer"
    std::string where;
};

// A recorded worker whose start state is an earlier one's: its buffer repeats that one's.
struct EqualStart {
    std::string worker;  // "Worker 1 von Mersenne-Twister/threads:8"
    std::string earlier;
};

// Bytes that repeat earlier ones of the call, at the file's offsets, each with its owner ("Worker 1
// von Mersenne-Twister/threads:8", "vor dem Aufruf", or empty for bytes no run wrote).
struct RepeatFinding {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::string owner;
    // The earlier bytes: in another file of the call, or in this one (empty).
    std::string earlierFile;
    std::uint64_t earlierOffset = 0;
    std::string earlierOwner;
};

struct FileReport {
    std::string name;
    // The file of one stream of tarvix-stream rather than of a call (FilePlan::ofStream).
    bool ofStream = false;
    std::uint64_t size = 0;
    FileFigures figures;
    StatisticsVerdict verdict;

    // What the record says the file holds: the bytes before the call's, and where they end.
    std::uint64_t earlierBytes = 0;
    std::uint64_t expectedSize = 0;
    std::vector<UnwrittenRange> unwritten;
    // The runs that recorded start states but wrote them into no file (file_offset null).
    std::vector<std::string> unplacedRuns;

    bool streamsRecorded = false;
    std::vector<BufferResult> buffers;
    std::vector<EqualStart> equalStarts;
    std::vector<RepeatFinding> repeats;

    bool shorterThanRecorded() const { return size < expectedSize; }
    // Bytes behind the recorded end, which no run of the call wrote: from this offset on.
    std::optional<std::uint64_t> unrecordedFrom() const;
    // Whether the file is as long as its record and every byte of it has its owner.
    bool layoutHolds() const;
    bool streamsMatch() const;
    bool passed() const;
};

class CallCheck {
  public:
    // `notes` gets a note on a long skip, and, where `showProgress`, its progress as one line
    // that is rewritten (a terminal).
    CallCheck(std::filesystem::path directory, std::ostream& notes, bool showProgress);
    ~CallCheck();
    CallCheck(const CallCheck&) = delete;
    CallCheck& operator=(const CallCheck&) = delete;

    // The file that `plan` names. Throws FileError.
    FileReport check(const FilePlan& plan);

    // The call's threads, its repeat index and the files checked so far.
    struct State;

  private:
    std::unique_ptr<State> state_;
};

// Drawing the skipped values of a generator without a jump, per worker: beyond this, a skip is
// refused (1 TiB: minutes on one processor).
inline constexpr std::uint64_t largestDrawnSkip = std::uint64_t{1} << 40;

// Checks the file `plan` names in `directory`, a call of its own. Throws FileError.
FileReport checkFile(const FilePlan& plan, const std::filesystem::path& directory);

}  // namespace verify
