// The FIPS 140-2 statistical tests (in their form of the errata of 2001-10-10) on a file's bytes,
// counted per 20,000-bit block exactly as rngtest (Debian's rng-tools5) counts them, so that the
// two agree block for block on the same file:
//
// - The first 4 bytes are no block's: their 32-bit word starts the continuous run test.
// - Then the blocks follow one another, 2500 bytes each; a partial block at the end is tested by
//   nothing.
// - The bits of a byte are read from the most significant one down.
// - monobit: the block passes with 9726 to 10274 one bits; poker: with 2.16 < X < 46.17 for
//   X = 16/5000 times the sum of the squared counts of the 16 nibble values, minus 5000; runs:
//   with the runs of each length (1 to 5, 6 and more) of each bit within 2315-2685, 1114-1386,
//   527-723, 240-384, 103-209, 103-209; long run: with no run of 26 bits or more.
// - continuous run: every 32-bit word of the block (little-endian, at the file's offsets 4, 8,
//   ...) differs from the word before it, the first one from the start word or from the last
//   word of the block before.
//
// rngtest tallies the runs in a way of its own, which decides about blocks on the edge of an
// interval, and lets the last bit of one block touch the next one's tallies; these tests do the
// same (runTallies, BlockEdge).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tarvix-verify/byte_figures.h"

namespace verify::fips {

inline constexpr std::size_t blockBytes = 2500;
inline constexpr std::size_t startWordBytes = 4;

// How often each byte value occurs in a block: all that monobit and poker need.
using ByteCounts = std::array<std::uint32_t, 256>;

// The tests a block fails.
struct BlockFailures {
    bool monobit = false;
    bool poker = false;
    bool runs = false;
    bool longRun = false;
    bool continuousRun = false;

    bool any() const { return monobit || poker || runs || longRun || continuousRun; }
};

// What a block's tallies take from the block before it: rngtest keeps the bit it saw last from one
// block to the next and counts a change of bit at the block's first bit as the end of a run of no
// bits. After a zero bit (and before the first block) a first one bit adds that run to the runs
// of 6 or more of the first six tallies; after a one bit, a first zero bit adds it to the count
// of the nibble 1111 instead, where rngtest's tally of it lands.
struct BlockEdge {
    bool previousBitIsOne = false;

    bool addsNibbleFifteen(std::span<const std::uint8_t, blockBytes> block) const;
    bool addsRunOfSixOrMore(std::span<const std::uint8_t, blockBytes> block) const;
};

bool failsMonobit(const ByteCounts& counts);
// `extraFifteen`: the nibble 1111 counts once more (BlockEdge).
bool failsPoker(const ByteCounts& counts, bool extraFifteen = false);

// rngtest's tallies of a block's runs: twelve counts, the first six for one bit and the last six
// for the other, each for lengths 1 to 5 and 6 or more. Every run but the block's last is tallied
// with the bit that follows it, the last one with its own bit. Both sixes are held to the same
// intervals.
using RunTallies = std::array<std::uint32_t, 12>;

// The ways of counting a block's runs, the same counts at the speeds that processors allow: one
// word at a time without the population count instruction or with it, or four words at a time
// in AVX2's registers. The block tests take the fastest the processor runs, chosen once.
enum class RunCounting { portable, populationCount, fourWordsAtATime };
RunCounting fastestRunCounting();

RunTallies runTallies(std::span<const std::uint8_t, blockBytes> block, BlockEdge edge = {},
                      RunCounting counting = fastestRunCounting());
bool failsRuns(const RunTallies& tallies);
// Whether the block holds a run of 26 equal bits or more.
bool hasLongRun(std::span<const std::uint8_t, blockBytes> block,
                RunCounting counting = fastestRunCounting());

// The tests of monobit, poker, runs and long run on one block.
BlockFailures testBlock(std::span<const std::uint8_t, blockBytes> block, const ByteCounts& counts,
                        BlockEdge edge = {});

// The continuous run test: whether a word of the block equals the word before it. `previous` is
// the word before the block's first and becomes the block's last.
bool failsContinuousRun(std::span<const std::uint8_t, blockBytes> block, std::uint32_t& previous);

// A file's tallies: how many blocks were tested, how many failed any test, and how many failed
// each one.
struct Counts {
    std::uint64_t blocks = 0;
    std::uint64_t failedBlocks = 0;
    std::uint64_t monobit = 0;
    std::uint64_t poker = 0;
    std::uint64_t runs = 0;
    std::uint64_t longRun = 0;
    std::uint64_t continuousRun = 0;

    void add(const BlockFailures& failures);
    void add(const Counts& other);
};

// What the bytes before a block hand on to it: the last word, for the continuous run test, and
// the last bit (BlockEdge). The file's first block gets the start word and rngtest's first bit, a
// zero; any other block what the 4 bytes before it hold (carryBefore).
struct Carry {
    std::uint32_t previousWord = 0;
    BlockEdge edge;
};
Carry carryBefore(const std::uint8_t* block);

// What whole blocks gave: their tallies, and the counts of their bytes' values.
struct BlockTally {
    Counts counts;
    FileByteCounts byteCounts{};
};

// Tests `blocks`, a whole number of them in a row after what `carry` hands on, by all five tests,
// and leaves in `carry` what the last one hands on.
void testBlocks(std::span<const std::uint8_t> blocks, Carry& carry, BlockTally& tally);

// rngtest's way through a file: the start word, then every whole block in order, each block
// tested by all five tests. The blocks' byte counts are the ones the tests need, so the stream
// also counts the file's bytes for the other figures.
class BlockStream {
  public:
    // The file's next bytes.
    void add(std::span<const std::uint8_t> bytes);
    const Counts& counts() const { return tally_.counts; }
    // How often each byte value occurs in the bytes so far, in blocks or not.
    FileByteCounts byteCounts() const;

  private:
    std::array<std::uint8_t, startWordBytes> startWord_{};
    std::size_t startWordFilled_ = 0;
    Carry carry_;
    std::array<std::uint8_t, blockBytes> block_{};
    std::size_t blockFilled_ = 0;
    BlockTally tally_;
};

}  // namespace verify::fips
