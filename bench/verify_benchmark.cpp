// tarvix-verify on a call of one 1 GiB mt.dat, its stream proved and its bytes tested, beside ent
// on the same file in the same run; and the parts of the statistics of a file's pieces on one
// thread, in memory. docs/performance.md has the figures and the commands.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "generators/bulk_fill.h"
#include "generators/mersenne_twister.h"
#include "tarvix-verify/file_statistics.h"
#include "tarvix-verify/verify_program.h"
#include "tarvix/common/byte_counts.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t callMbyte = 1024;

// A call of `tarvix --generators mt -n 1024 -i 1 -t 1 --json r.json`, written once per run of the
// benchmark into a directory of its own: its mt.dat from one worker's Mersenne Twister, and the
// result file that records the worker's start state.
class RecordedCall {
  public:
    RecordedCall() : directory_(fs::temp_directory_path() / ("verify_benchmark." + pid())) {
        fs::create_directories(directory_);
        generators::MersenneTwister generator;
        writeResults(generator.stateWords());
        writeFile(generator);
    }
    ~RecordedCall() {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    RecordedCall(const RecordedCall&) = delete;
    RecordedCall& operator=(const RecordedCall&) = delete;

    fs::path directory() const { return directory_; }
    fs::path results() const { return directory_ / "r.json"; }
    fs::path file() const { return directory_ / "mt.dat"; }

  private:
    static std::string pid() { return std::to_string(static_cast<long>(getpid())); }

    void writeResults(const std::vector<std::uint64_t>& state) const {
        std::ostringstream words;
        for (std::size_t i = 0; i < state.size(); ++i) {
            words << (i ? ", \"" : "\"") << std::hex << state[i] << '"';
        }
        std::FILE* json = std::fopen(results().c_str(), "wb");
        std::fprintf(json,
                     R"({"context": {"tarvix_version": "0.1.0", "settings": {"buffer_mbyte": %lld,
                     "iterations": 1, "write_to_memory": true, "write_to_file": true,
                     "append": false}}, "benchmarks": [{"name": "Mersenne-Twister/threads:1",
                     "label": "Mersenne-Twister", "run": "mt", "threads": 1, "file": "mt.dat",
                     "workers": [{"file_offset": 0, "start_state": [%s]}]}]})",
                     static_cast<long long>(callMbyte), words.str().c_str());
        std::fclose(json);
    }

    void writeFile(generators::MersenneTwister& generator) const {
        std::vector<std::uint32_t> values(static_cast<std::size_t>(tarvix::bytesPerMByte) / 4);
        std::FILE* data = std::fopen(file().c_str(), "wb");
        for (std::int64_t mbyte = 0; mbyte < callMbyte; ++mbyte) {
            generators::fillValuesFrom(generator, values.data(), std::ssize(values));
            std::fwrite(values.data(), sizeof values[0], values.size(), data);
        }
        std::fclose(data);
    }

    fs::path directory_;
};

const RecordedCall& recordedCall() {
    static const RecordedCall call;
    return call;
}

void setBytesOfTheCall(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * callMbyte * tarvix::bytesPerMByte);
}

// The whole program on the call, as `tarvix-verify r.json DIRECTORY` runs it, its lines dropped.
void BM_VerifyCall(benchmark::State& state) {
    const RecordedCall& call = recordedCall();
    const std::vector<std::string> arguments = {call.results().string(), call.directory().string()};
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        if (verify::runVerify(arguments, out, err) != 0) {
            state.SkipWithError(("tarvix-verify failed: " + out.str() + err.str()).c_str());
        }
    }
    setBytesOfTheCall(state);
}

// ent on the same file, for comparison: the command-line tool that computes the byte figures
// alone.
void BM_Ent(benchmark::State& state) {
    const std::string command = "ent '" + recordedCall().file().string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ent failed or is not installed (Debian's ent)");
        }
    }
    setBytesOfTheCall(state);
}

// 4 MB of pieces, what the file check's threads test side by side before the next chunk.
const std::vector<std::uint8_t>& randomBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> made(16 * verify::Piece::bytes + 4);
        std::mt19937_64 random(24);
        for (std::uint8_t& byte : made) {
            byte = static_cast<std::uint8_t>(random());
        }
        return made;
    }();
    return bytes;
}

void setBytesOfThePieces(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * randomBytes().size()));
}

// Every statistic of the pieces, one after the other on one thread, as each of the file check's
// threads tests its pieces.
void BM_Pieces(benchmark::State& state) {
    const auto& bytes = randomBytes();
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < verify::pieceCount(bytes.size()); ++i) {
            const verify::Piece piece = verify::pieceOf(i, bytes.size());
            benchmark::DoNotOptimize(verify::figuresOfPiece(
                piece, bytes.size(),
                std::span(bytes).subspan(piece.readFrom, piece.readTo - piece.readFrom)));
        }
    }
    setBytesOfThePieces(state);
}

// The FIPS 140-2 block tests of the pieces alone, the largest part of them.
void BM_BlockTests(benchmark::State& state) {
    const auto blocks = std::span(randomBytes()).subspan(4, 16 * verify::Piece::bytes);
    for (auto _ : state) {
        verify::fips::Carry carry;
        verify::fips::BlockTally tally;
        verify::fips::testBlocks(blocks, carry, tally);
        benchmark::DoNotOptimize(tally);
    }
    setBytesOfThePieces(state);
}

// ent's sums of the products of neighbours.
void BM_PairProducts(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(verify::pairProductSum(randomBytes()));
    }
    setBytesOfThePieces(state);
}

// The shift search's samples.
void BM_ShiftSearch(benchmark::State& state) {
    const auto& bytes = randomBytes();
    const std::uint64_t longest = verify::ShiftSearch::longestShift;
    for (auto _ : state) {
        std::uint64_t shifts = 0;
        for (std::uint64_t at = longest; at + 8 < bytes.size();
             at += verify::ShiftSearch::sampleSpacing) {
            shifts += verify::ShiftSearch::smallestShift(bytes.data() + at, at);
        }
        benchmark::DoNotOptimize(shifts);
    }
    setBytesOfThePieces(state);
}

// The repeat search's anchors.
void BM_Anchors(benchmark::State& state) {
    const auto& bytes = randomBytes();
    for (auto _ : state) {
        std::vector<verify::Anchor> anchors;
        verify::collectAnchors(bytes, 0, 0, bytes.size(), bytes.size(), anchors);
        benchmark::DoNotOptimize(anchors.data());
    }
    setBytesOfThePieces(state);
}

// One file's linear complexities, of its first 8192 words.
void BM_LinearComplexity(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(verify::linearComplexityOf(randomBytes()));
    }
}

BENCHMARK(BM_VerifyCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Ent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Pieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockTests)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anchors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearComplexity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
