// The chance that a block of random bytes fails rngtest's FIPS 140-2 tests, as tarvix-verify
// counts them: its bar for too many failed blocks (tarvix-verify/verdict.h) is this figure.
// Blocks of xoshiro256**'s output, 10^8 by default, on as many threads as the processor has,
// each its own stream from a seed of its own; prints the share of blocks that failed, in all and
// per test.
//
//   bench/fips_block_failures [blocks]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "generators/xoshiro256.h"
#include "tarvix-verify/fips140.h"

namespace {

using verify::fips::blockBytes;
using verify::fips::Counts;

Counts countFailures(std::uint64_t seed, std::uint64_t blocks) {
    generators::Xoshiro256StarStar generator;
    generator.setSeed(seed);
    verify::fips::BlockStream stream;
    // Blocks a few at a time: the stream tests them on this thread alone.
    constexpr std::uint64_t blocksAtATime = 100;
    std::vector<std::uint64_t> words(
        (blocksAtATime * blockBytes + verify::fips::startWordBytes) / 8 + 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words.data());
    bool first = true;
    for (std::uint64_t done = 0; done < blocks; done += blocksAtATime) {
        for (std::uint64_t& word : words) {
            word = generator.next();
        }
        const std::size_t count = blocksAtATime * blockBytes + (first ? 4 : 0);
        stream.add({bytes, count});
        first = false;
    }
    return stream.counts();
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t blocks = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Counts> counts(threads);
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                counts[t] = countFailures(0x9E3779B97F4A7C15 * (t + 1), blocks / threads + 1);
            });
        }
    }
    Counts total;
    for (const Counts& part : counts) {
        total.add(part);
    }
    const auto share = [&](std::uint64_t failed) {
        return 100.0 * static_cast<double>(failed) / static_cast<double>(total.blocks);
    };
    std::printf("%llu blocks, %llu failed: %.4f %%\n",
                static_cast<unsigned long long>(total.blocks),
                static_cast<unsigned long long>(total.failedBlocks), share(total.failedBlocks));
    std::printf(
        "monobit %.4f %%, poker %.4f %%, runs %.4f %%, long run %.4f %%, continuous run "
        "%.6f %%\n",
        share(total.monobit), share(total.poker), share(total.runs), share(total.longRun),
        share(total.continuousRun));
}
