/*
 * Works out who owns each byte of a call's files from the record alone, without opening a file.
 * Runs are taken in recorded order: planFiles finds or creates the plan for the run's file, then a
 * FileLayout adds that run's buffers to it. Buffer offsets count from the start of the call's
 * bytes, so callBytes is both the end so far and the next buffer's offset. A layout that
 * contradicts itself or grows too large ends in a RecordError.
 */
#include "tarvix-verify/file_plan.h"

#include <algorithm>

#include "tarvix-verify/printable.h"
#include "tarvix/common/byte_counts.h"

namespace verify {
namespace {

// Lays out one file's buffers, run after run.
class FileLayout {
  public:
    FileLayout(FilePlan& plan, const CallRecord& record) : plan_(plan), record_(record) {}

    // The call's runs before this one wrote nothing that stays in the file.
    void empty() {
        plan_.streamsRecorded = false;
        plan_.buffers.clear();
        plan_.unwritten.clear();
        plan_.unplacedRuns.clear();
        plan_.earlierBytes = 0;
        plan_.callBytes = 0;
    }

    // Worker 0's offset decides for the whole run, so a placed run needs an offset for each worker
    // and an entry for each thread.
    void add(const RecordedRun& run) {
        const bool placed = run.generator != nullptr && !run.workers.empty() &&
                            run.workers.front().fileOffset.has_value();
        if (run.generator != nullptr) {
            plan_.streamsRecorded = true;
            if (!placed) {
                plan_.unplacedRuns.push_back(run.name);
            }
        }
        for (std::size_t worker = 0; worker < run.threads; ++worker) {
            PlannedBuffer buffer{run.name, worker, 0, record_.bufferBytes, nullptr, {}};
            if (placed) {
                place(buffer, *run.workers[worker].fileOffset);
                buffer.generator = run.generator;
                buffer.startState = run.workers[worker].startState;
            }
            // Taken only after place, which may have moved callBytes past unwritten bytes.
            buffer.offset = plan_.callBytes;
            // Saturating, so that an overflow stays at the maximum and fails the check below
            // instead of wrapping to a small size.
            plan_.callBytes = tarvix::saturatingSum(plan_.callBytes, buffer.bytes);
            if (tarvix::saturatingSum(plan_.earlierBytes.value_or(0), plan_.callBytes) >
                largestFileBytes) {
                throw RecordError("Die Puffer der Läufe von " + printable(plan_.name) +
                                  " reichen über das größte Dateiende hinaus (" +
                                  std::to_string(largestFileBytes) + " Bytes)");
            }
            plan_.buffers.push_back(std::move(buffer));
        }
    }

  private:
    // The buffer at the file's offset `recorded`: behind what the file held and the buffers
    // before, where it follows them or leaves bytes between.
    void place(const PlannedBuffer& buffer, std::uint64_t recorded) {
        // The first offset that fits fixes what the file held before: 1000 with callBytes 0 gives
        // 1000. After a buffer of 100 bytes the end is 1100, so a next offset of 1150 leaves 50
        // unwritten bytes at offset 100.
        if (!plan_.earlierBytes && recorded >= plan_.callBytes) {
            plan_.earlierBytes = recorded - plan_.callBytes;
        }
        const std::uint64_t end =
            plan_.earlierBytes ? *plan_.earlierBytes + plan_.callBytes : plan_.callBytes;
        if (recorded < end) {
            const std::string before =
                plan_.buffers.empty()
                    ? "der Bytes vor dem Aufruf"
                    : "des Puffers von " +
                          workerName(plan_.buffers.back().run, plan_.buffers.back().worker);
            throw RecordError(workerName(buffer.run, buffer.worker) + " liegt in " +
                              printable(plan_.name) + " bei Byte " + std::to_string(recorded) +
                              ", vor dem Ende " + before + " (Byte " + std::to_string(end) + ")");
        }
        if (recorded > end) {
            plan_.unwritten.push_back(
                {plan_.callBytes, recorded - end, workerName(buffer.run, buffer.worker)});
            // Cannot overflow: end is at least callBytes, so the sum is at most the recorded
            // offset.
            plan_.callBytes += recorded - end;
        }
    }

    FilePlan& plan_;
    const CallRecord& record_;
};

}  // namespace

std::string workerName(const std::string& run, std::size_t worker) {
    return "Worker " + std::to_string(worker) + " von " + printable(run);
}

std::uint64_t FilePlan::earlierBytesIn(std::uint64_t size) const {
    // A file shorter than the call's bytes gives 0, as the subtraction would wrap.
    return earlierBytes.value_or(size >= callBytes ? size - callBytes : 0);
}

generators::Steps FilePlan::skippedValues(const generators::CatalogueEntry& generator) const {
    // Two skipped passes over 4096 bytes of 8-byte values skip 2 * 512 = 1024 values.
    return generators::Steps{skippedPasses} * (bufferBytes / generator.valueBytes);
}

std::vector<FilePlan> planFiles(const CallRecord& record) {
    std::vector<FilePlan> plans;
    for (const RecordedRun& run : record.runs) {
        auto plan = std::ranges::find(plans, run.file, &FilePlan::name);
        if (plan == plans.end()) {
            FilePlan added;
            added.name = run.file;
            added.earlierBytes = record.append ? std::nullopt : std::optional<std::uint64_t>(0);
            // Needs at least one iteration, since 0 would wrap.
            added.skippedPasses = record.iterations - 1;
            added.bufferBytes = record.bufferBytes;
            plans.push_back(std::move(added));
            // push_back may move the plans, so the iterator is taken anew.
            plan = plans.end() - 1;
        }
        FileLayout layout(*plan, record);
        if (!record.append) {
            layout.empty();
        }
        layout.add(run);
    }
    return plans;
}

}  // namespace verify
