#include "tarvix-verify/file_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "generators/generator_failure.h"
#include "tarvix-verify/expected_stream.h"
#include "tarvix/common/byte_counts.h"

namespace verify {
namespace {

// What is read at a time: large enough for the block tests to share it out, small enough to
// stay in the caches. Two of them, one being read while the other is checked.
constexpr auto chunkBytes = static_cast<std::size_t>(4 * tarvix::bytesPerMByte);

std::string systemReason() {
    return std::strerror(errno);
}

class OpenFile {
  public:
    OpenFile(const std::filesystem::path& path, const std::string& name)
        : file_(std::fopen(path.c_str(), "rb")), name_(name) {
        if (file_ == nullptr) {
            throw FileError("FEHLER: Öffnen von " + name + " fehlgeschlagen: " + systemReason() +
                            ".");
        }
        // A device or a pipe in the file's place would be read without end, or not at all.
        struct stat status {};
        if (fstat(fileno(file_), &status) != 0 || !S_ISREG(status.st_mode)) {
            std::fclose(file_);
            throw FileError("FEHLER: " + name + " ist keine gewöhnliche Datei.");
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { std::fclose(file_); }

    // Fills `bytes` as far as the file goes; the count read.
    std::size_t read(std::span<std::uint8_t> bytes) {
        const std::size_t count = std::fread(bytes.data(), 1, bytes.size(), file_);
        if (count < bytes.size() && std::ferror(file_)) {
            throw FileError("FEHLER: Lesen von " + name_ + " fehlgeschlagen: " + systemReason() +
                            ".");
        }
        return count;
    }

  private:
    std::FILE* file_;
    std::string name_;
};

// Every recorded buffer's stream, made ready at once: moving each generator ahead over the
// passes before its last one is the long part, and the workers' streams are independent, so as
// many are made side by side as the processor has threads.
std::vector<std::unique_ptr<ExpectedStream>> prepareStreams(const FilePlan& plan) {
    const std::size_t count = plan.buffers.size();
    std::vector<std::unique_ptr<ExpectedStream>> streams(count);
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    const auto prepare = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            const RecordedBuffer& buffer = plan.buffers[i];
            try {
                streams[i] =
                    expectedStream(*buffer.generator, buffer.startState, plan.skippedBytes);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    {
        const std::size_t threads =
            std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) {
            helpers.emplace_back(prepare);
        }
        prepare();
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!failures[i]) {
            continue;
        }
        const RecordedBuffer& buffer = plan.buffers[i];
        try {
            std::rethrow_exception(failures[i]);
        } catch (const StateError&) {
            throw FileError("FEHLER: Der Startzustand von Worker " + std::to_string(buffer.worker) +
                            " von " + buffer.run + " ist kein Zustand seines Generators.");
        } catch (const generators::GeneratorSourceFailure& failure) {
            throw FileError(failure.what());
        }
    }
    return streams;
}

// Where `actual` first differs from `expected`, as long: compared by memcmp, which is many times
// faster than a loop of bytes, and only the differing stretch byte by byte.
std::optional<std::uint64_t> firstDifference(std::span<const std::uint8_t> actual,
                                             std::span<const std::uint8_t> expected) {
    constexpr std::size_t stretch = 65536;
    for (std::size_t at = 0; at < actual.size(); at += stretch) {
        const std::size_t length = std::min(stretch, actual.size() - at);
        if (std::memcmp(actual.data() + at, expected.data() + at, length) != 0) {
            const auto part = actual.subspan(at, length);
            const auto differs = std::mismatch(part.begin(), part.end(), expected.begin() + at);
            return at + static_cast<std::uint64_t>(differs.first - part.begin());
        }
    }
    return std::nullopt;
}

// The comparison of the file's bytes with the recorded buffers, as the bytes come.
class StreamComparison {
  public:
    StreamComparison(const FilePlan& plan, std::vector<std::unique_ptr<ExpectedStream>> streams)
        : plan_(plan), streams_(std::move(streams)), expected_(chunkBytes) {
        for (const RecordedBuffer& buffer : plan.buffers) {
            results_.push_back({buffer.run, buffer.worker, buffer.offset, buffer.bytes, {}});
        }
    }

    // The file's bytes from `offset` on.
    void compare(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
        const std::uint64_t end = offset + bytes.size();
        for (std::size_t i = 0; i < results_.size(); ++i) {
            const RecordedBuffer& buffer = plan_.buffers[i];
            const std::uint64_t from = std::max(offset, buffer.offset);
            const std::uint64_t to = std::min(end, buffer.offset + buffer.bytes);
            if (from >= to || results_[i].firstDifference) {
                continue;
            }
            const auto length = static_cast<std::size_t>(to - from);
            const auto expected = std::span(expected_).first(length);
            streams_[i]->read(expected);
            const auto actual = bytes.subspan(static_cast<std::size_t>(from - offset), length);
            if (const auto differs = firstDifference(actual, expected)) {
                results_[i].firstDifference = from + *differs;
            }
            if (to == buffer.offset + buffer.bytes || results_[i].firstDifference) {
                streams_[i].reset();  // done with: its batch of values goes
            }
        }
    }

    // The file ended at `size`: where a buffer reaches beyond, that is its first difference.
    std::vector<BufferResult> results(std::uint64_t size) const {
        std::vector<BufferResult> results = results_;
        for (BufferResult& result : results) {
            if (!result.firstDifference && result.offset + result.bytes > size) {
                result.firstDifference = std::max(size, result.offset);
            }
        }
        return results;
    }

  private:
    const FilePlan& plan_;
    std::vector<std::unique_ptr<ExpectedStream>> streams_;
    std::vector<std::uint8_t> expected_;
    std::vector<BufferResult> results_;
};

}  // namespace

std::vector<FilePlan> planFiles(const CallRecord& record) {
    std::vector<FilePlan> plans;
    for (const RecordedRun& run : record.runs) {
        auto plan = std::find_if(plans.begin(), plans.end(),
                                 [&](const FilePlan& known) { return known.name == run.file; });
        if (plan == plans.end()) {
            plans.push_back(
                {run.file, false, {}, (record.iterations - 1) * record.bufferBytes, {}});
            plan = plans.end() - 1;
        }
        if (!record.append) {
            // Each run empties its file: only the last one's buffers are in it.
            plan->buffers.clear();
            plan->recordedEnd.reset();
        }
        if (!run.generator) {
            continue;
        }
        plan->streamsRecorded = true;
        for (std::size_t worker = 0; worker < run.workers.size(); ++worker) {
            const auto& offset = run.workers[worker].fileOffset;
            if (!offset) {
                continue;
            }
            plan->buffers.push_back({run.name, worker, run.generator,
                                     run.workers[worker].startState, *offset, record.bufferBytes});
            plan->recordedEnd =
                std::max(plan->recordedEnd.value_or(0), *offset + record.bufferBytes);
        }
    }
    for (FilePlan& plan : plans) {
        std::sort(
            plan.buffers.begin(), plan.buffers.end(),
            [](const RecordedBuffer& a, const RecordedBuffer& b) { return a.offset < b.offset; });
        for (std::size_t i = 1; i < plan.buffers.size(); ++i) {
            const RecordedBuffer& before = plan.buffers[i - 1];
            if (before.offset + before.bytes > plan.buffers[i].offset) {
                throw RecordError("Worker " + std::to_string(before.worker) + " von " + before.run +
                                  " und Worker " + std::to_string(plan.buffers[i].worker) +
                                  " von " + plan.buffers[i].run + " liegen in " + plan.name +
                                  " übereinander");
            }
        }
    }
    return plans;
}

bool FileReport::streamsMatch() const {
    return !unrecordedFrom &&
           std::none_of(buffers.begin(), buffers.end(),
                        [](const BufferResult& b) { return b.firstDifference.has_value(); });
}

FileReport checkFile(const FilePlan& plan, const std::filesystem::path& directory) {
    OpenFile file(directory / plan.name, plan.name);
    StreamComparison comparison(plan, prepareStreams(plan));
    FileStatistics statistics;

    std::vector<std::uint8_t> current(chunkBytes);
    std::vector<std::uint8_t> following(chunkBytes);
    std::size_t length = file.read(current);
    std::uint64_t offset = 0;
    while (length > 0) {
        std::size_t followingLength = 0;
        std::exception_ptr readFailure;
        {
            std::jthread readAhead([&] {
                try {
                    followingLength = file.read(following);
                } catch (...) {
                    readFailure = std::current_exception();
                }
            });
            const auto bytes = std::span<const std::uint8_t>(current).first(length);
            std::jthread blockTests([&] { statistics.addToBlockTests(bytes); });
            statistics.addToSums(bytes);
            comparison.compare(offset, bytes);
        }
        if (readFailure) {
            std::rethrow_exception(readFailure);
        }
        offset += length;
        std::swap(current, following);
        length = followingLength;
    }

    FileReport report;
    report.name = plan.name;
    report.size = offset;
    report.figures = statistics.figures();
    report.verdict = judge(report.figures);
    report.streamsRecorded = plan.streamsRecorded;
    report.buffers = comparison.results(offset);
    if (plan.recordedEnd && offset > *plan.recordedEnd) {
        report.unrecordedFrom = plan.recordedEnd;
    }
    return report;
}

}  // namespace verify
