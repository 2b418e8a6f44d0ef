/*
 * Reads a text into a record, checks the record's limits, then plans its files and walks each
 * plan's buffers. The two helpers return the first violation as text and an empty string when
 * nothing is broken, which the entry function passes on. Planning starts only once the record has
 * passed, so a bad limit is reported as such and not as a broken plan.
 */
#include "call_record_invariants.h"

#include <exception>
#include <typeinfo>

#include "tarvix-verify/call_record.h"
#include "tarvix-verify/file_plan.h"

namespace recordfuzz {
namespace {

using verify::largestFileBytes;
using verify::largestTarvixCount;

std::string recordViolation(const verify::CallRecord& record) {
    if (record.iterations == 0 || record.iterations > largestTarvixCount) {
        return "iterations beyond tarvix's limits: " + std::to_string(record.iterations);
    }
    if (record.bufferBytes == 0 || record.bufferBytes % 1048576 != 0 ||
        record.bufferBytes / 1048576 > largestTarvixCount) {
        return "buffer beyond tarvix's limits: " + std::to_string(record.bufferBytes);
    }
    for (const verify::RecordedRun& run : record.runs) {
        // Dividing instead of multiplying threads by bufferBytes avoids overflow; the buffer check
        // above has already ruled out a zero divisor.
        if (run.threads == 0 || run.threads > largestFileBytes / record.bufferBytes) {
            return "threads beyond the largest file: " + std::to_string(run.threads);
        }
        if (run.generator != nullptr && run.workers.size() != run.threads) {
            return "workers other than threads in " + run.name;
        }
        if (!verify::isPlainFileName(run.file)) {
            return "a file name that leads elsewhere: " + run.file;
        }
        for (const verify::RecordedWorker& worker : run.workers) {
            // The difference cannot wrap: the threads check passes only if at least one buffer
            // fits into largestFileBytes.
            if (worker.fileOffset && *worker.fileOffset > largestFileBytes - record.bufferBytes) {
                return "an offset whose buffer ends beyond the largest file";
            }
        }
    }
    return "";
}

// Buffers and the bytes no run wrote tile the call's part of the file from its start, in order.
std::string planViolation(const verify::FilePlan& plan) {
    std::uint64_t at = 0;
    std::size_t gap = 0;
    for (const verify::PlannedBuffer& buffer : plan.buffers) {
        // At most one gap is taken before each buffer, so two adjacent gaps count as a violation.
        // With buffers of 1048576 bytes at 0 and 2097152 and a gap of 1048576 at 1048576, at goes
        // 0, 1048576, 2097152, 3145728.
        if (gap < plan.unwritten.size() && plan.unwritten[gap].offset == at) {
            if (plan.unwritten[gap].bytes == 0) {
                return "empty bytes no run wrote in " + plan.name;
            }
            at += plan.unwritten[gap++].bytes;
        }
        if (buffer.offset != at) {
            return "a buffer at " + std::to_string(buffer.offset) + " where " + std::to_string(at) +
                   " was due, in " + plan.name;
        }
        // A sum below the offset means that the addition wrapped, which has to be caught before at
        // takes it.
        if (buffer.bytes != plan.bufferBytes || buffer.offset + buffer.bytes < buffer.offset) {
            return "a buffer that wraps or is not a buffer's size, in " + plan.name;
        }
        at = buffer.offset + buffer.bytes;
    }
    // A gap whose offset at never met before a buffer also stays here, along with those after it.
    if (gap != plan.unwritten.size()) {
        return "bytes no run wrote that lie behind the last buffer, in " + plan.name;
    }
    if (at != plan.callBytes) {
        return "the call's bytes end at " + std::to_string(plan.callBytes) + ", its buffers at " +
               std::to_string(at) + ", in " + plan.name;
    }
    if (plan.earlierBytes && *plan.earlierBytes > largestFileBytes - plan.callBytes) {
        return "the file's end beyond the largest file, in " + plan.name;
    }
    if (plan.callBytes > largestFileBytes) {
        return "the call's bytes beyond the largest file, in " + plan.name;
    }
    return "";
}

}  // namespace

std::string findInvariantViolation(std::string_view text) {
    try {
        const verify::CallRecord record = verify::readCallRecord(text);
        if (std::string violation = recordViolation(record); !violation.empty()) {
            return violation;
        }
        for (const verify::FilePlan& plan : verify::planFiles(record)) {
            if (std::string violation = planViolation(plan); !violation.empty()) {
                // A refusal by the reader or the planner is a permitted outcome, so it is caught
                // ahead of the general handlers, which report a violation.
                return violation;
            }
        }
    } catch (const verify::RecordError&) {
        return "";
    } catch (const std::exception& error) {
        return std::string("threw ") + typeid(error).name() + ": " + error.what();
    } catch (...) {
        return "threw something that is no exception";
    }
    return "";
}

}  // namespace recordfuzz
