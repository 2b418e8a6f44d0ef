// What a result file of tarvix (--json) says about the call's files: the settings that shape
// them and, run by run, the file each run wrote and, for the generators that record it, where
// each worker's stream began.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generators/catalogue_entry.h"

namespace verify {

// The largest number of MByte, passes and threads that tarvix's options take (a 32-bit count).
inline constexpr std::uint64_t largestTarvixCount = 2147483647;
// The largest size a file can have: a file offset is a signed 64-bit number.
inline constexpr std::uint64_t largestFileBytes = 9223372036854775807;

struct RecordedWorker {
    // Where the run wrote this worker's buffer; none when it wrote no file.
    std::optional<std::uint64_t> fileOffset;
    std::vector<std::uint64_t> startState;
};

struct RecordedRun {
    // "Mersenne-Twister/threads:2"
    std::string name;
    std::string label;
    std::uint64_t threads = 0;
    // The run's file, a plain name in the call's directory.
    std::string file;
    // The generator of a run that recorded its workers' start states (null for the others), and
    // those: as many as the run had threads, each with its buffer's offset or, all of them, none.
    const generators::CatalogueEntry* generator = nullptr;
    std::vector<RecordedWorker> workers;
};

// Within tarvix's limits: each run's buffers together, and each recorded offset with its buffer,
// end before largestFileBytes.
struct CallRecord {
    std::uint64_t bufferBytes = 0;
    std::uint64_t iterations = 0;
    bool append = false;
    // Whether the call wrote files at all.
    bool wroteFiles = true;
    // The runs that wrote a file, in the order they ran.
    std::vector<RecordedRun> runs;
    // The labels of runs that took place but whose file tarvix-verify does not know.
    std::vector<std::string> runsWithoutKnownFile;
};

// A result file that does not say what tarvix-verify needs, with the German reason.
class RecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A generator of the user's own as a result entry names it: the library's path as tarvix was
// given it, the generator's name and the SHA-256 of the library's file.
struct RecordedLibrary {
    std::string path;
    std::string generator;
    std::string sha256;
};

// The libraries that the entries of the result file `text` name, in the order of the entries,
// each once. Throws RecordError for a text that is no result file or an entry whose names of its
// library are no text.
std::vector<RecordedLibrary> recordedLibraries(std::string_view text);

// The record in the text of a result file. Throws RecordError, also for numbers beyond what
// tarvix writes. An entry is the run that its "run" names; an entry of an older tarvix, which
// names none, the run of its label. Its file is the one it names, and for an older entry that
// names none its run's. An entry of a generator of the user's own is the one of `libraries`
// (entries of loaded libraries) with the recorded name and the recorded SHA-256; there must be
// one.
CallRecord readCallRecord(std::string_view text,
                          std::span<const generators::CatalogueEntry* const> libraries = {});

// The generator of tarvix's run `name`, as a result entry's "run" names it; null for a name that
// no run has.
const generators::CatalogueEntry* generatorOfRun(std::string_view name);

// Whether `name` is a plain file name, as tarvix writes them into its directory: nothing that
// leads elsewhere (no separator, not "." or "..").
bool isPlainFileName(std::string_view name);

}  // namespace verify
