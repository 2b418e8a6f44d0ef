// tarvix-stream's rate into a pipe against the pipe's own limit, for every run that takes place on
// this processor. Three figures per run, side by side: its source's fill of one block after
// another (how fast the generator is without a pipe), tarvix-stream's own fill-and-write routine
// (stream::writeStream, which the program's main path calls) into a pipe, and, once, the pipe's
// limit: a plain loop of writes of a constant block of the same size into the same kind of pipe.
// Every pipe is read by a thread of its own that reads large pieces and discards them, as pv
// does. The ratios are limit time over stream time, the stream's rate as a share of the pipe's.
//
// Run it on three processors (taskset -c A,B,C): the writing threads run on the first two and
// every reader on the last, so that a pipe's two ends never take turns on one processor, which
// halves its rate at random; tarvix-stream's routine fills on a thread of its own beside its
// writer. See docs/performance.md.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "generators/generator_failure.h"
#include "platform/file_writes.h"
#include "ratio_reporter.h"
#include "tarvix-stream/catalogue_sources.h"
#include "tarvix-stream/stream_writer.h"
#include "tarvix/plan/run_table.h"
#include "tarvix/plan/stuck_instruction_guard.h"

namespace {

// Bytes per timed stream: many times the pipe's buffer and the block, so that the start and the
// bytes left in the pipe at the end weigh nothing.
constexpr std::uint64_t streamBytes = std::uint64_t{1} << 26;

// The seed instruction delivers a few MB/s, a thousandth of the pipe: a few blocks tell its rate.
std::uint64_t streamBytesOf(const tarvix::RunRow& row) {
    return row.instruction == generators::Instruction::hardwareSeed ? 4 * stream::blockBytes
                                                                    : streamBytes;
}

// The processors of the stream's side and of the readers: every one the process may run on but
// the last for the writing threads (tarvix-stream's writer and its filler, or the limit's loop),
// the last for the readers; none when the process may run on only one.
struct Processors {
    std::vector<int> writers;
    std::vector<int> reader;
};

Processors processors;

void pinTo(const std::vector<int>& chosen) {
    if (chosen.empty()) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int processor : chosen) {
        CPU_SET(processor, &set);
    }
    if (::sched_setaffinity(0, sizeof set, &set) != 0) {
        std::cerr << "sched_setaffinity failed\n";
        std::exit(1);
    }
}

Processors chooseProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    Processors chosen;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return chosen;
    }
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &allowed)) {
            chosen.writers.push_back(processor);
        }
    }
    if (chosen.writers.size() < 2) {
        return {};
    }
    chosen.reader = {chosen.writers.back()};
    chosen.writers.pop_back();
    return chosen;
}

// A fresh pipe of the system's default size, whose reader discards what it reads until the write
// end is closed. Benchmarks are built for Linux only, so the pipe is the system's own.
class DiscardedPipe {
  public:
    DiscardedPipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            std::cerr << "pipe2 failed\n";
            std::exit(1);
        }
        readEnd_ = ends[0];
        writeEnd_ = ends[1];
        reader_ = std::thread([this] {
            pinTo(processors.reader);
            discard();
        });
    }
    DiscardedPipe(const DiscardedPipe&) = delete;
    DiscardedPipe& operator=(const DiscardedPipe&) = delete;
    ~DiscardedPipe() {
        ::close(writeEnd_);
        reader_.join();
        ::close(readEnd_);
    }

    platform::SystemFile writeEnd() const { return writeEnd_; }

  private:
    // Pieces as large as pv's: a read takes whatever the pipe holds.
    void discard() const {
        std::vector<char> piece(std::size_t{1} << 20);
        while (::read(readEnd_, piece.data(), piece.size()) > 0) {
        }
    }

    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::thread reader_;
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void pipeLimit(benchmark::State& state) {
    const std::vector<std::uint8_t> block(stream::blockBytes, 0xA5);
    DiscardedPipe pipe;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::uint64_t written = 0; written < streamBytes; written += block.size()) {
            if (!platform::writeAll(pipe.writeEnd(), block.data(),
                                    static_cast<std::int64_t>(block.size()))) {
                state.SkipWithError("write into the pipe failed");
                return;
            }
        }
        state.SetIterationTime(secondsSince(start));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * streamBytes));
}

// The source of `row` as tarvix-stream builds it, or the reason it cannot be built here.
std::unique_ptr<stream::ByteSource> sourceOf(const tarvix::RunRow& row, benchmark::State& state) {
    try {
        return stream::catalogueSource(row);
    } catch (const generators::GeneratorSourceFailure& failure) {
        state.SkipWithError(failure.what());
        return nullptr;
    }
}

// The source's own fill, block after block into one block, as writeStream fills it.
void fillAlone(benchmark::State& state, const tarvix::RunRow* row) {
    const auto source = sourceOf(*row, state);
    if (!source) {
        return;
    }
    const std::uint64_t bytes = streamBytesOf(*row);
    std::vector<std::uint8_t> block(stream::blockBytes + 64);
    // Aligned as the routine's block is, for the fills' vector stores.
    auto* start = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(block.data()) + 63) & ~std::uintptr_t{63});
    for (auto _ : state) {
        const auto began = Clock::now();
        for (std::uint64_t filled = 0; filled < bytes; filled += stream::blockBytes) {
            source->fill(std::span(start, stream::blockBytes));
        }
        benchmark::DoNotOptimize(start[0]);
        state.SetIterationTime(secondsSince(began));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// tarvix-stream's routine, from a source built as the program builds it, into the pipe.
void streamIntoPipe(benchmark::State& state, const tarvix::RunRow* row) {
    const auto source = sourceOf(*row, state);
    if (!source) {
        return;
    }
    const std::uint64_t bytes = streamBytesOf(*row);
    DiscardedPipe pipe;
    for (auto _ : state) {
        const auto began = Clock::now();
        try {
            stream::writeStream(*source, pipe.writeEnd(), bytes);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            return;
        }
        state.SetIterationTime(secondsSince(began));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

constexpr const char* limitName = "pipe limit";

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    processors = chooseProcessors();
    if (processors.reader.empty()) {
        std::cerr << "one processor only: writers and reader share it\n";
    }
    pinTo(processors.writers);
    reference::registerManuallyTimed(limitName, pipeLimit);
    // The runs that tarvix-stream streams on this processor: the hardware runs wherever the
    // processor reports their instruction, as with --skip-vendor-check.
    const tarvix::RunConditions conditions =
        tarvix::conditionsOnThisProcessor(generators::VendorCheck::skipped, true);
    if (conditions.hardwareRandomUsable) {
        tarvix::refuseStuckInstruction();
    }
    std::vector<std::pair<std::string, std::string>> ratios;
    for (const tarvix::RunRow* row : tarvix::runsTakingPlace(conditions)) {
        const std::string name(row->name);
        reference::registerManuallyTimed(name + "/fill alone",
                                         [row](benchmark::State& state) { fillAlone(state, row); });
        reference::registerManuallyTimed(
            name + "/stream into pipe",
            [row](benchmark::State& state) { streamIntoPipe(state, row); });
        ratios.emplace_back(limitName, name + "/stream into pipe");
        ratios.emplace_back(limitName, name + "/fill alone");
    }
    reference::RatioReporter reporter(std::move(ratios), reference::RatioReporter::Time::real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
