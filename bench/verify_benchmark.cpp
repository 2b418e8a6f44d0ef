// tarvix-verify's pass over a file in memory, each part on its own and all of them, in bytes per
// second: the FIPS 140-2 block tests (on up to 8 threads), ent's sums, the period search, and
// the whole statistics as the file check runs them. docs/performance.md has the figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "tarvix-verify/file_statistics.h"
#include "tarvix/common/byte_counts.h"

namespace {

// 4 MiB, what the file check reads at a time.
const std::vector<std::uint8_t>& randomBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> made(static_cast<std::size_t>(4 * tarvix::bytesPerMByte));
        std::mt19937_64 random(24);
        for (std::uint8_t& byte : made) {
            byte = static_cast<std::uint8_t>(random());
        }
        return made;
    }();
    return bytes;
}

template <typename Part, typename Add>
void measure(benchmark::State& state, Add add) {
    Part part;
    for (auto _ : state) {
        add(part, randomBytes());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * randomBytes().size()));
}

void BM_BlockTests(benchmark::State& state) {
    measure<verify::fips::BlockStream>(state,
                                       [](auto& part, const auto& bytes) { part.add(bytes); });
}

void BM_ByteSums(benchmark::State& state) {
    measure<verify::ByteSums>(state, [](auto& part, const auto& bytes) { part.add(bytes); });
}

void BM_RepetitionSearch(benchmark::State& state) {
    measure<verify::RepetitionSearch>(state,
                                      [](auto& part, const auto& bytes) { part.add(bytes); });
}

// Block tests on a thread of their own beside the sums and the search, as the file check does.
void BM_FileStatistics(benchmark::State& state) {
    measure<verify::FileStatistics>(state, [](auto& part, const auto& bytes) {
        std::jthread blockTests([&] { part.addToBlockTests(bytes); });
        part.addToSums(bytes);
    });
}

BENCHMARK(BM_BlockTests)->UseRealTime();
BENCHMARK(BM_ByteSums);
BENCHMARK(BM_RepetitionSearch);
BENCHMARK(BM_FileStatistics)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
