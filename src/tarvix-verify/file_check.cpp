#include "tarvix-verify/file_check.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <sstream>

#include "generators/generator_failure.h"
#include "tarvix-verify/expected_stream.h"
#include "tarvix-verify/printable.h"
#include "tarvix/common/byte_counts.h"

namespace verify {
namespace {

// A chunk of pieces is what the threads test side by side while the next chunk's streams are
// made and the last one's figures added up; a few chunks are under way at once, so that no
// thread waits for the slowest piece of one.
constexpr std::uint64_t piecesPerChunk = 4;
constexpr std::size_t chunksUnderWay = 16;

// A recorded buffer, at the file's offsets, with its stream.
struct ComparedBuffer {
    const PlannedBuffer* planned = nullptr;
    std::uint64_t offset = 0;
    std::unique_ptr<ExpectedStream> stream;
    std::optional<std::uint64_t> firstDifference;

    std::uint64_t end() const { return offset + planned->bytes; }
};

// Where `actual` first differs from `expected`: by memcmp, many times faster than a loop of bytes,
// and only the differing stretch byte by byte.
std::optional<std::uint64_t> firstDifference(std::span<const std::uint8_t> actual,
                                             std::span<const std::uint8_t> expected) {
    constexpr std::size_t stretch = 65536;
    for (std::size_t at = 0; at < actual.size(); at += stretch) {
        // The last stretch may be shorter than the others.
        const std::size_t length = std::min(stretch, actual.size() - at);
        if (std::memcmp(actual.data() + at, expected.data() + at, length) != 0) {
            const auto part = actual.subspan(at, length);
            const auto differs = std::mismatch(part.begin(), part.end(), expected.begin() + at);
            // The position inside the stretch is added to the stretch's start: a difference at
            // byte 70000 is found in the stretch at 65536, at 4464 within it.
            return at + static_cast<std::uint64_t>(differs.first - part.begin());
        }
    }
    return std::nullopt;
}

std::string bytesText(std::uint64_t bytes) {
    const char* units[] = {"Bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    std::size_t unit = 0;
    auto value = static_cast<double>(bytes);
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}

std::string durationText(double seconds) {
    if (seconds < 120) {
        return std::to_string(static_cast<long long>(std::ceil(seconds))) + " s";
    }
    return std::to_string(static_cast<long long>(std::ceil(seconds / 60))) + " min";
}

}  // namespace

std::optional<std::uint64_t> FileReport::unrecordedFrom() const {
    return size > expectedSize ? std::optional<std::uint64_t>(expectedSize) : std::nullopt;
}

bool FileReport::layoutHolds() const {
    return !shorterThanRecorded() && !unrecordedFrom() && unwritten.empty() && unplacedRuns.empty();
}

bool FileReport::streamsMatch() const {
    return std::none_of(buffers.begin(), buffers.end(),
                        [](const BufferResult& b) { return b.firstDifference.has_value(); });
}

bool FileReport::passed() const {
    return layoutHolds() && streamsMatch() && equalStarts.empty() && verdict.passed();
}

struct CallCheck::State {
    State(std::filesystem::path directory, std::ostream& notes, bool showProgress)
        : directory(std::move(directory)), notes(notes), showProgress(showProgress) {}

    std::filesystem::path directory;
    std::ostream& notes;
    bool showProgress;
    // One processor for the thread that makes the streams, the others for the pieces: the streams
    // of a chunk are made by one thread in order and hold up its pieces, so that thread should
    // not wait for a processor.
    WorkPool pool{std::max<std::size_t>(usableProcessors() - 1, 1)};
    WorkPool streams{1};
    RepeatIndex index;
    // The call's files checked so far, by their numbers in the index.
    std::vector<std::string> files;
};

namespace {

// The call's files as the repeats' comparison reads them: the one being checked, and the earlier
// ones opened again where a repeat names them. A file that cannot be read again gives no bytes,
// so that no repeat is claimed of it.
class CallFiles final : public CallBytes {
  public:
    CallFiles(const std::filesystem::path& directory, const std::vector<std::string>& names,
              const DataFile& current)
        : directory_(directory), names_(names), current_(current) {}

    std::size_t read(std::uint32_t file, std::uint64_t offset,
                     std::span<std::uint8_t> into) override {
        try {
            if (file + 1 == names_.size()) {
                return current_.read(offset, into);
            }
            if (!earlier_ || earlierNumber_ != file) {
                earlier_.reset();
                earlier_ = std::make_unique<DataFile>(directory_, names_.at(file));
                earlierNumber_ = file;
            }
            return earlier_->read(offset, into);
        } catch (const FileError&) {
            return 0;
        }
    }

  private:
    const std::filesystem::path& directory_;
    const std::vector<std::string>& names_;
    const DataFile& current_;
    std::unique_ptr<DataFile> earlier_;
    std::uint32_t earlierNumber_ = 0;
};

// One file checked, from its opening to its report.
class FileCheck {
  public:
    FileCheck(CallCheck::State& call, const FilePlan& plan)
        : call_(call),
          plan_(plan),
          file_(call.directory, plan.name),
          earlierBytes_(plan.earlierBytesIn(file_.size())),
          statistics_(call.index, static_cast<std::uint32_t>(call.files.size())) {
        call_.files.push_back(plan.name);
        for (const PlannedBuffer& buffer : plan.buffers) {
            if (buffer.generator != nullptr) {
                compared_.push_back({&buffer, earlierBytes_ + buffer.offset, nullptr, {}});
            }
        }
    }

    FileReport report() {
        prepareStreams();
        // The complexity of the first words beside the pieces: it takes as long as many of them.
        TaskGroup complexity;
        complexity.run(call_.pool, [this] {
            std::vector<std::uint8_t> first(
                std::min<std::uint64_t>(file_.size(), 4 * LinearComplexity::sampleWords));
            first.resize(file_.read(0, first));
            statistics_.setComplexity(linearComplexityOf(first));
        });
        readPieces();
        complexity.wait();
        FileReport report;
        report.name = plan_.name;
        report.ofStream = plan_.ofStream;
        report.size = file_.size();
        CallFiles files(call_.directory, call_.files, file_);
        report.figures = statistics_.figures(files);
        report.verdict = judge(report.figures);
        addLayout(report);
        addStreams(report);
        addRepeats(report);
        return report;
    }

  private:
    // What the file holds against its plan.
    void addLayout(FileReport& report) const {
        report.earlierBytes = earlierBytes_;
        report.expectedSize = earlierBytes_ + plan_.callBytes;
        for (const UnwrittenBytes& unwritten : plan_.unwritten) {
            report.unwritten.push_back({earlierBytes_ + unwritten.offset, unwritten.bytes,
                                        "vor dem Puffer von " + unwritten.before});
        }
        report.unplacedRuns = plan_.unplacedRuns;
    }

    // Each compared buffer's first difference: where the file ends before it, there at the latest.
    void addStreams(FileReport& report) const {
        report.streamsRecorded = plan_.streamsRecorded;
        for (const ComparedBuffer& buffer : compared_) {
            std::optional<std::uint64_t> difference = buffer.firstDifference;
            if (!difference && buffer.end() > file_.size()) {
                difference = std::max(file_.size(), buffer.offset);
            }
            report.buffers.push_back({buffer.planned->run, buffer.planned->worker, buffer.offset,
                                      buffer.planned->bytes, difference});
        }
        report.equalStarts = equalStarts();
    }

    // The repeats with their owners, and the earlier file's name where they repeat another's.
    void addRepeats(FileReport& report) const {
        for (const Repeat& repeat : report.figures.repeats) {
            const bool here = repeat.earlier.file + 1 == call_.files.size();
            report.repeats.push_back({repeat.offset, repeat.bytes, ownerAt(repeat.offset),
                                      here ? "" : call_.files.at(repeat.earlier.file),
                                      repeat.earlier.offset,
                                      here ? ownerAt(repeat.earlier.offset) : ""});
        }
    }

    struct Chunk {
        std::uint64_t firstPiece = 0;
        std::uint64_t pieces = 0;
        // Its stream bytes: expected[i] is the stream's byte at the file's offset origin + i, an
        // offset of the alignment of the file's, so that values are made where they lie.
        std::uint64_t origin = 0;
        std::vector<std::uint8_t> expected;
        std::vector<PieceFigures> figures;
        // Per piece, the compared buffers' first differences in it.
        std::vector<std::vector<std::pair<std::size_t, std::uint64_t>>> differences;
        std::unique_ptr<TaskGroup> group;
    };

    void prepareStreams();
    void noteLongSkip(std::uint64_t drawnBytes);
    void waitShowingProgress(TaskGroup& group, const std::atomic<std::uint64_t>& drawn,
                             std::uint64_t total);
    void readPieces();
    void start(Chunk& chunk, std::uint64_t index);
    void makeStreamBytes(Chunk& chunk);
    void finish(Chunk& chunk);
    void testPiece(Chunk& chunk, std::uint64_t index);
    std::vector<EqualStart> equalStarts() const;
    std::string ownerAt(std::uint64_t offset) const;

    CallCheck::State& call_;
    const FilePlan& plan_;
    DataFile file_;
    std::uint64_t earlierBytes_;
    std::vector<ComparedBuffer> compared_;
    FileStatistics statistics_;
};

// Each recorded buffer's stream, made ready at once on the call's threads: moving a generator
// ahead over the passes before its last one is the long part where it draws every value.
void FileCheck::prepareStreams() {
    std::uint64_t drawnBytes = 0;
    for (const ComparedBuffer& buffer : compared_) {
        const generators::CatalogueEntry& generator = *buffer.planned->generator;
        if (jumpsAhead(generator)) {
            continue;
        }
        const generators::Steps skipped =
            plan_.skippedValues(generator) * generators::Steps{generator.valueBytes};
        if (skipped > largestDrawnSkip) {
            throw FileError("FEHLER: " + placeOf(plan_.name, call_.directory) + ": " +
                            printable(std::string(generator.label)) +
                            " springt nicht voraus, und je Worker die " +
                            std::to_string(plan_.skippedPasses) +
                            " Durchläufe vor dem letzten neu zu ziehen (" +
                            bytesText(static_cast<std::uint64_t>(skipped)) +
                            ") übersteigt die Grenze von " + bytesText(largestDrawnSkip) + ".");
        }
        drawnBytes += static_cast<std::uint64_t>(skipped);
    }
    noteLongSkip(drawnBytes);

    std::atomic<std::uint64_t> drawn{0};
    std::vector<std::exception_ptr> failures(compared_.size());
    {
        TaskGroup group;
        for (std::size_t i = 0; i < compared_.size(); ++i) {
            group.run(call_.pool, [&, i] {
                const PlannedBuffer& buffer = *compared_[i].planned;
                try {
                    compared_[i].stream =
                        expectedStream(*buffer.generator, buffer.startState,
                                       plan_.skippedValues(*buffer.generator), &drawn);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        }
        waitShowingProgress(group, drawn, drawnBytes);
        group.wait();
    }
    for (std::size_t i = 0; i < compared_.size(); ++i) {
        if (!failures[i]) {
            continue;
        }
        try {
            std::rethrow_exception(failures[i]);
        } catch (const StateError&) {
            throw FileError("FEHLER: Der Startzustand von " +
                            workerName(compared_[i].planned->run, compared_[i].planned->worker) +
                            " ist kein Zustand seines Generators.");
        } catch (const generators::GeneratorSourceFailure& failure) {
            throw FileError(failure.what());
        }
    }
}

// Drawing takes long where a call made many passes of large buffers: said before it begins, from
// the rate of a few MiB drawn.
void FileCheck::noteLongSkip(std::uint64_t drawnBytes) {
    constexpr double secondsWorthANote = 10;
    if (drawnBytes < (std::uint64_t{1} << 30)) {
        return;
    }
    const auto first = std::find_if(compared_.begin(), compared_.end(), [](const auto& buffer) {
        return !jumpsAhead(*buffer.planned->generator);
    });
    const double rate = drawingRate(*first->planned->generator, first->planned->startState);
    const std::size_t side =
        std::min(compared_.size(), std::max<std::size_t>(call_.pool.threads(), 1));
    const double seconds = static_cast<double>(drawnBytes) / rate / static_cast<double>(side);
    if (seconds >= secondsWorthANote) {
        call_.notes << "Hinweis: Für " << printable(plan_.name) << " zieht tarvix-verify die "
                    << plan_.skippedPasses << " Durchläufe vor dem letzten jedes Workers neu ("
                    << bytesText(drawnBytes) << " in allem); das dauert etwa "
                    << durationText(seconds) << ".\n"
                    << std::flush;
    }
}

void FileCheck::waitShowingProgress(TaskGroup& group, const std::atomic<std::uint64_t>& drawn,
                                    std::uint64_t total) {
    using namespace std::chrono;
    const auto began = steady_clock::now();
    std::size_t shown = 0;
    while (!group.waitFor(milliseconds(250))) {
        if (!call_.showProgress || total == 0) {
            continue;
        }
        const double done = static_cast<double>(drawn.load()) / static_cast<double>(total);
        const double elapsed = duration<double>(steady_clock::now() - began).count();
        std::string line = printable(plan_.name) + ": Durchläufe vor dem letzten " +
                           std::to_string(static_cast<int>(100 * done)) + " %";
        if (done > 0.01) {
            line += ", noch etwa " + durationText(elapsed * (1 - done) / done);
        }
        call_.notes << '\r' << line
                    << std::string(shown > line.size() ? shown - line.size() : 0, ' ')
                    << std::flush;
        shown = line.size();
    }
    if (shown > 0) {
        call_.notes << '\r' << std::string(shown, ' ') << '\r' << std::flush;
    }
}

void FileCheck::readPieces() {
    const std::uint64_t pieces = pieceCount(file_.size());
    const std::uint64_t chunks = (pieces + piecesPerChunk - 1) / piecesPerChunk;
    std::array<Chunk, chunksUnderWay> underWay;
    try {
        for (std::uint64_t c = 0; c < chunks; ++c) {
            Chunk& chunk = underWay[c % chunksUnderWay];
            if (c >= chunksUnderWay) {
                finish(chunk);
            }
            start(chunk, c);
        }
        for (std::uint64_t c = chunks > chunksUnderWay ? chunks - chunksUnderWay : 0; c < chunks;
             ++c) {
            finish(underWay[c % chunksUnderWay]);
        }
    } catch (...) {
        for (Chunk& chunk : underWay) {
            if (chunk.group) {
                chunk.group.reset();  // waits for its tasks
            }
        }
        throw;
    }
}

// Has the chunk's stream bytes made, after the chunks before, and then its pieces tested.
void FileCheck::start(Chunk& chunk, std::uint64_t index) {
    const std::uint64_t size = file_.size();
    chunk.firstPiece = index * piecesPerChunk;
    chunk.pieces = std::min(piecesPerChunk, pieceCount(size) - chunk.firstPiece);
    chunk.figures.assign(chunk.pieces, PieceFigures{});
    chunk.differences.assign(chunk.pieces, {});
    chunk.group = std::make_unique<TaskGroup>();
    chunk.group->run(call_.streams, [this, &chunk] {
        makeStreamBytes(chunk);
        for (std::uint64_t piece = 0; piece < chunk.pieces; ++piece) {
            chunk.group->run(call_.pool, [this, &chunk, piece] { testPiece(chunk, piece); });
        }
    });
}

void FileCheck::makeStreamBytes(Chunk& chunk) {
    const std::uint64_t size = file_.size();
    const std::uint64_t from = pieceOf(chunk.firstPiece, size).start;
    const std::uint64_t to = pieceOf(chunk.firstPiece + chunk.pieces - 1, size).end;
    chunk.origin = from - from % 64;
    for (ComparedBuffer& buffer : compared_) {
        const std::uint64_t begin = std::max(from, buffer.offset);
        const std::uint64_t end = std::min({to, buffer.end(), size});
        if (begin >= end) {
            continue;
        }
        chunk.expected.resize(to - chunk.origin);
        buffer.stream->read(std::span(chunk.expected).subspan(begin - chunk.origin, end - begin));
        if (end == buffer.end()) {
            buffer.stream.reset();  // its last bytes made: its generator goes
        }
    }
}

void FileCheck::testPiece(Chunk& chunk, std::uint64_t index) {
    const std::uint64_t size = file_.size();
    const Piece piece = pieceOf(chunk.firstPiece + index, size);
    thread_local std::vector<std::uint8_t> read;
    read.resize(piece.readTo - piece.readFrom);
    if (file_.read(piece.readFrom, read) != read.size()) {
        throw FileError("FEHLER: " + placeOf(plan_.name, call_.directory) +
                        " wurde beim Lesen kürzer.");
    }
    chunk.figures[index] = figuresOfPiece(piece, size, read);
    for (std::size_t i = 0; i < compared_.size(); ++i) {
        const ComparedBuffer& buffer = compared_[i];
        const std::uint64_t begin = std::max(piece.start, buffer.offset);
        const std::uint64_t end = std::min(piece.end, buffer.end());
        if (begin >= end) {
            continue;
        }
        const auto actual = std::span(read).subspan(begin - piece.readFrom, end - begin);
        const auto expected = std::span(chunk.expected).subspan(begin - chunk.origin, end - begin);
        if (const auto differs = firstDifference(actual, expected)) {
            chunk.differences[index].emplace_back(i, begin + *differs);
        }
    }
}

// Adds the chunk's figures in order, once its pieces are tested.
void FileCheck::finish(Chunk& chunk) {
    chunk.group->wait();
    chunk.group.reset();
    for (std::uint64_t piece = 0; piece < chunk.pieces; ++piece) {
        statistics_.add(chunk.figures[piece]);
        for (const auto& [buffer, offset] : chunk.differences[piece]) {
            auto& first = compared_[buffer].firstDifference;
            first = first ? std::min(*first, offset) : offset;
        }
    }
    chunk.figures.clear();
}

std::vector<EqualStart> FileCheck::equalStarts() const {
    std::vector<EqualStart> equal;
    std::map<std::pair<std::string_view, std::vector<std::uint64_t>>, const PlannedBuffer*> first;
    for (const ComparedBuffer& buffer : compared_) {
        const PlannedBuffer& planned = *buffer.planned;
        const auto [known, added] =
            first.try_emplace({planned.generator->name, planned.startState}, &planned);
        if (!added) {
            equal.push_back({workerName(planned.run, planned.worker),
                             workerName(known->second->run, known->second->worker)});
        }
    }
    return equal;
}

std::string FileCheck::ownerAt(std::uint64_t offset) const {
    if (offset < earlierBytes_) {
        return "vor dem Aufruf";
    }
    const auto after = std::upper_bound(
        plan_.buffers.begin(), plan_.buffers.end(), offset - earlierBytes_,
        [](std::uint64_t at, const PlannedBuffer& buffer) { return at < buffer.offset; });
    if (after == plan_.buffers.begin()) {
        return "";
    }
    const PlannedBuffer& buffer = *(after - 1);
    return offset - earlierBytes_ < buffer.offset + buffer.bytes
               ? workerName(buffer.run, buffer.worker)
               : "";
}

}  // namespace

CallCheck::CallCheck(std::filesystem::path directory, std::ostream& notes, bool showProgress)
    : state_(std::make_unique<State>(std::move(directory), notes, showProgress)) {}

CallCheck::~CallCheck() = default;

FileReport CallCheck::check(const FilePlan& plan) {
    return FileCheck(*state_, plan).report();
}

FileReport checkFile(const FilePlan& plan, const std::filesystem::path& directory) {
    std::ostringstream notes;
    CallCheck call(directory, notes, false);
    return call.check(plan);
}

}  // namespace verify
