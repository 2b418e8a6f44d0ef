// What a call left in each of its files, from its record alone: every byte's owner. A run
// writes its workers' buffers one after another, worker 0 first; without --append each run
// empties its file, so that the last run's buffers tile it from its first byte, and with --append
// each run's follow the file's earlier bytes and the runs before. A recorded offset places its
// buffer: one beyond where the buffer before it ended leaves bytes that no run wrote, one before
// it would put two buffers on top of each other, which no call does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generators/jump_ahead.h"
#include "tarvix-verify/call_record.h"

namespace verify {

// A worker's buffer, at its offset from the start of the call's bytes in the file (behind the
// bytes the file held before with --append).
struct PlannedBuffer {
    std::string run;
    std::size_t worker = 0;
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    // The generator and its start state where the run recorded both and where the buffer lies in
    // the file: its stream is compared. Null for the others.
    const generators::CatalogueEntry* generator = nullptr;
    std::vector<std::uint64_t> startState;
};

// Bytes of the call's part that no run wrote: before a buffer whose recorded offset lies beyond
// the end of the one before it. Offsets as the buffers'.
struct UnwrittenBytes {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    // The buffer they stand before: "Worker 0 von Mersenne-Twister/threads:2".
    std::string before;
};

struct FilePlan {
    std::string name;
    // A file of tarvix-stream: one stream from its first byte, whose length the request gives.
    bool ofStream = false;
    // Whether a run of the file recorded its workers' start states.
    bool streamsRecorded = false;
    // The runs that recorded start states but no offsets: they wrote into a device or a pipe
    // rather than into this file.
    std::vector<std::string> unplacedRuns;
    // What the file held before the call: none without --append; with it what a recorded offset
    // tells, and where none does, what the file's size leaves.
    std::optional<std::uint64_t> earlierBytes = 0;
    // In file order, none overlapping another.
    std::vector<PlannedBuffer> buffers;
    std::vector<UnwrittenBytes> unwritten;
    // Where the call's bytes end, from their start.
    std::uint64_t callBytes = 0;
    // The passes before each worker's last one, whose values the streams skip.
    std::uint64_t skippedPasses = 0;
    std::uint64_t bufferBytes = 0;

    // The bytes before the call's in a file of `size` bytes.
    std::uint64_t earlierBytesIn(std::uint64_t size) const;
    // The values of a buffer's generator that its stream skips.
    generators::Steps skippedValues(const generators::CatalogueEntry& generator) const;
};

// The name of a buffer's worker, escaped for the console: "Worker 1 von
// Mersenne-Twister/threads:8".
std::string workerName(const std::string& run, std::size_t worker);

// The files of a call, each once, in the order of their first runs. Throws RecordError where
// the record contradicts itself (buffers on top of each other) or goes beyond the largest file.
std::vector<FilePlan> planFiles(const CallRecord& record);

}  // namespace verify
