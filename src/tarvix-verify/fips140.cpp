#include "tarvix-verify/fips140.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/processor.h"

namespace verify::fips {
namespace {

// The block's 20,000 bits as 64-bit words, the block's first bit as the most significant bit of
// the first word: 312 whole words and 32 bits.
constexpr std::size_t wholeWords = 312;
constexpr std::size_t blockWords = wholeWords + 1;
constexpr std::uint64_t lastWordBits = 0xFFFFFFFF00000000;

std::uint64_t bigEndianWord(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return __builtin_bswap64(word);
}

bool hasZeroByte(std::uint64_t word) {
    return ((word - 0x0101010101010101) & ~word & 0x8080808080808080) != 0;
}

// A block's runs, by where they start and how long they go on.
struct RunCounts {
    // [0] to [4] the runs of 1 to 5 bits, [5] those of 6 or more.
    std::array<std::uint32_t, 6> ones{};
    std::array<std::uint32_t, 6> zeros{};
    // A run of 26 bits or more.
    bool longRun = false;
};

// Each run starts at a change of bit, the block's first bit counting as one. A run is at least
// k bits long where none of the k - 1 bits after its start is a change; the bits after the block
// all count as changes, so that its last run ends with it. A run of 26 bits or more has at least
// two whole bytes without a change in it: only blocks with such bytes are searched for one.
// Inlined into a form with the population count instruction and one without (countRuns).
__attribute__((always_inline)) inline RunCounts countRunsOfBlock(
    std::span<const std::uint8_t, blockBytes> block) {
    std::array<std::uint64_t, blockWords> bits;
    for (std::size_t j = 0; j < wholeWords; ++j) {
        bits[j] = bigEndianWord(block.data() + 8 * j);
    }
    std::uint32_t tail;
    std::memcpy(&tail, block.data() + 8 * wholeWords, sizeof tail);
    bits[wholeWords] = std::uint64_t{__builtin_bswap32(tail)} << 32;

    std::array<std::uint64_t, blockWords + 1> changes;
    std::uint64_t bitBefore = ~bits[0] >> 63;
    for (std::size_t j = 0; j < blockWords; ++j) {
        changes[j] = bits[j] ^ ((bits[j] >> 1) | (bitBefore << 63));
        bitBefore = bits[j] & 1;
    }
    changes[wholeWords] |= ~lastWordBits;
    changes[blockWords] = ~std::uint64_t{0};

    // The runs of each bit with at least 1 to 6 bits, in registers.
    std::uint64_t ones1 = 0, ones2 = 0, ones3 = 0, ones4 = 0, ones5 = 0, ones6 = 0;
    std::uint64_t zeros1 = 0, zeros2 = 0, zeros3 = 0, zeros4 = 0, zeros5 = 0, zeros6 = 0;
    bool wholeBytesUnchanged = false;
    const auto count = [](std::uint64_t& total, std::uint64_t starts, std::uint64_t changedSoon) {
        total += static_cast<std::uint64_t>(std::popcount(starts & ~changedSoon));
    };
    for (std::size_t j = 0; j < blockWords; ++j) {
        const std::uint64_t here = changes[j];
        const std::uint64_t next = changes[j + 1];
        const std::uint64_t inBlock = j == wholeWords ? lastWordBits : ~std::uint64_t{0};
        const std::uint64_t onesStart = here & bits[j] & inBlock;
        const std::uint64_t zerosStart = here & ~bits[j] & inBlock;
        const std::uint64_t soon1 = (here << 1) | (next >> 63);
        const std::uint64_t soon2 = soon1 | (here << 2) | (next >> 62);
        const std::uint64_t soon3 = soon2 | (here << 3) | (next >> 61);
        const std::uint64_t soon4 = soon3 | (here << 4) | (next >> 60);
        const std::uint64_t soon5 = soon4 | (here << 5) | (next >> 59);
        count(ones1, onesStart, 0);
        count(ones2, onesStart, soon1);
        count(ones3, onesStart, soon2);
        count(ones4, onesStart, soon3);
        count(ones5, onesStart, soon4);
        count(ones6, onesStart, soon5);
        count(zeros1, zerosStart, 0);
        count(zeros2, zerosStart, soon1);
        count(zeros3, zerosStart, soon2);
        count(zeros4, zerosStart, soon3);
        count(zeros5, zerosStart, soon4);
        count(zeros6, zerosStart, soon5);
        wholeBytesUnchanged |= hasZeroByte(here | (here << 8) | (next >> 56));
    }

    const auto exactly = [](std::uint64_t atLeast, std::uint64_t longer) {
        return static_cast<std::uint32_t>(atLeast - longer);
    };
    RunCounts runs;
    runs.ones = {exactly(ones1, ones2), exactly(ones2, ones3), exactly(ones3, ones4),
                 exactly(ones4, ones5), exactly(ones5, ones6), exactly(ones6, 0)};
    runs.zeros = {exactly(zeros1, zeros2), exactly(zeros2, zeros3), exactly(zeros3, zeros4),
                  exactly(zeros4, zeros5), exactly(zeros5, zeros6), exactly(zeros6, 0)};

    if (wholeBytesUnchanged) {
        for (std::size_t j = 0; j < blockWords && !runs.longRun; ++j) {
            std::uint64_t changedSoon = 0;
            for (int after = 1; after < 26; ++after) {
                changedSoon |= (changes[j] << after) | (changes[j + 1] >> (64 - after));
            }
            const std::uint64_t inBlock = j == wholeWords ? lastWordBits : ~std::uint64_t{0};
            runs.longRun = (changes[j] & inBlock & ~changedSoon) != 0;
        }
    }
    return runs;
}

// Aligned to a cache line: measured, where the linker happened to place the loop moved the block
// tests' speed by a tenth (bench/verify_benchmark).
__attribute__((target("popcnt"), aligned(64))) RunCounts countRunsWithPopulationCount(
    std::span<const std::uint8_t, blockBytes> block) {
    return countRunsOfBlock(block);
}

RunCounts countRunsPortably(std::span<const std::uint8_t, blockBytes> block) {
    return countRunsOfBlock(block);
}

// Decided once, before main, from CPUID. Not a function clone with a resolver: the loader runs a
// resolver before a sanitizer's run time has started, and an instrumented one then crashes.
const bool processorHasPopulationCount = platform::hasPopulationCount();

RunCounts countRuns(std::span<const std::uint8_t, blockBytes> block) {
    return processorHasPopulationCount ? countRunsWithPopulationCount(block)
                                       : countRunsPortably(block);
}

bool bitOf(std::span<const std::uint8_t, blockBytes> block, std::size_t index) {
    return (block[index / 8] >> (7 - index % 8)) & 1;
}

constexpr std::uint32_t monobitLow = 9725;
constexpr std::uint32_t monobitHigh = 10275;
// 2.16 < 16/5000 * s - 5000 < 46.17 for the sum s of the squared counts, in integers: s lies
// strictly between 1,563,175 and 1,576,928.125.
constexpr std::uint64_t pokerLow = 1563175;
constexpr std::uint64_t pokerHigh = 1576929;
constexpr std::array<std::uint32_t, 6> runsLow = {2315, 1114, 527, 240, 103, 103};
constexpr std::array<std::uint32_t, 6> runsHigh = {2685, 1386, 723, 384, 209, 209};

}  // namespace

bool BlockEdge::addsNibbleFifteen(std::span<const std::uint8_t, blockBytes> block) const {
    return previousBitIsOne && !bitOf(block, 0);
}

bool BlockEdge::addsRunOfSixOrMore(std::span<const std::uint8_t, blockBytes> block) const {
    return !previousBitIsOne && bitOf(block, 0);
}

bool failsMonobit(const ByteCounts& counts) {
    // The one bits of each byte value, from a table: the baseline instruction set counts bits
    // slowly.
    static constexpr auto bitsOfValue = [] {
        std::array<std::uint8_t, 256> bits{};
        for (std::size_t value = 0; value < bits.size(); ++value) {
            bits[value] = static_cast<std::uint8_t>(std::popcount(value));
        }
        return bits;
    }();
    std::uint32_t ones = 0;
    for (std::size_t value = 0; value < counts.size(); ++value) {
        ones += counts[value] * bitsOfValue[value];
    }
    return ones <= monobitLow || ones >= monobitHigh;
}

bool failsPoker(const ByteCounts& counts, bool extraFifteen) {
    std::array<std::uint64_t, 16> nibbles{};
    nibbles[15] = extraFifteen;
    for (std::size_t value = 0; value < counts.size(); ++value) {
        nibbles[value >> 4] += counts[value];
        nibbles[value & 15] += counts[value];
    }
    std::uint64_t squares = 0;
    for (const std::uint64_t count : nibbles) {
        squares += count * count;
    }
    return squares <= pokerLow || squares >= pokerHigh;
}

namespace {

RunTallies talliesOf(std::span<const std::uint8_t, blockBytes> block, const RunCounts& runs,
                     BlockEdge edge) {
    // rngtest's order: a run is tallied with the bit after it, so the ones' runs stand first.
    RunTallies tallies{};
    std::copy(runs.ones.begin(), runs.ones.end(), tallies.begin());
    std::copy(runs.zeros.begin(), runs.zeros.end(), tallies.begin() + 6);

    // The last run has no bit after it and is tallied with its own: from the other six to its own.
    const bool lastBit = bitOf(block, 8 * blockBytes - 1);
    const auto lastByte =
        static_cast<std::uint8_t>(lastBit ? block[blockBytes - 1] : ~block[blockBytes - 1]);
    const std::size_t bucket =
        std::min<std::size_t>(static_cast<std::size_t>(std::countr_one(lastByte)), 6) - 1;
    const std::size_t counted = lastBit ? 0 : 6;
    const std::size_t own = lastBit ? 6 : 0;
    --tallies[counted + bucket];
    ++tallies[own + bucket];

    if (edge.addsRunOfSixOrMore(block)) {
        ++tallies[5];
    }
    return tallies;
}

}  // namespace

RunTallies runTallies(std::span<const std::uint8_t, blockBytes> block, BlockEdge edge) {
    return talliesOf(block, countRuns(block), edge);
}

bool failsRuns(const RunTallies& tallies) {
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        if (tallies[i] < runsLow[i % 6] || tallies[i] > runsHigh[i % 6]) {
            return true;
        }
    }
    return false;
}

bool hasLongRun(std::span<const std::uint8_t, blockBytes> block) {
    return countRuns(block).longRun;
}

BlockFailures testBlock(std::span<const std::uint8_t, blockBytes> block, const ByteCounts& counts,
                        BlockEdge edge) {
    BlockFailures failures;
    failures.monobit = failsMonobit(counts);
    failures.poker = failsPoker(counts, edge.addsNibbleFifteen(block));
    const RunCounts runs = countRuns(block);
    failures.runs = failsRuns(talliesOf(block, runs, edge));
    failures.longRun = runs.longRun;
    return failures;
}

bool failsContinuousRun(std::span<const std::uint8_t, blockBytes> block, std::uint32_t& previous) {
    bool repeated = false;
    for (std::size_t at = 0; at < blockBytes; at += 4) {
        std::uint32_t word;
        std::memcpy(&word, block.data() + at, sizeof word);
        repeated |= word == previous;
        previous = word;
    }
    return repeated;
}

void Counts::add(const Counts& other) {
    blocks += other.blocks;
    failedBlocks += other.failedBlocks;
    monobit += other.monobit;
    poker += other.poker;
    runs += other.runs;
    longRun += other.longRun;
    continuousRun += other.continuousRun;
}

void Counts::add(const BlockFailures& failures) {
    ++blocks;
    failedBlocks += failures.any();
    monobit += failures.monobit;
    poker += failures.poker;
    runs += failures.runs;
    longRun += failures.longRun;
    continuousRun += failures.continuousRun;
}

namespace {

// What one block hands on to the next: its last word and its last bit.
struct Carry {
    std::uint32_t previousWord = 0;
    BlockEdge edge;
};

// What the blocks of a piece gave.
struct PieceResult {
    Counts counts;
    FileByteCounts byteCounts{};
};

void testInOrder(std::span<const std::uint8_t> blocks, Carry& carry, PieceResult& result) {
    for (; !blocks.empty(); blocks = blocks.subspan(blockBytes)) {
        const auto block = blocks.first<blockBytes>();
        ByteCounts counts{};
        for (const std::uint8_t byte : block) {
            ++counts[byte];
        }
        for (std::size_t value = 0; value < counts.size(); ++value) {
            result.byteCounts[value] += counts[value];
        }
        BlockFailures failures = testBlock(block, counts, carry.edge);
        failures.continuousRun = failsContinuousRun(block, carry.previousWord);
        result.counts.add(failures);
        carry.edge.previousBitIsOne = bitOf(block, 8 * blockBytes - 1);
    }
}

// What the bytes right before a block hand on to it.
Carry carryBefore(const std::uint8_t* block) {
    Carry carry;
    std::memcpy(&carry.previousWord, block - startWordBytes, sizeof carry.previousWord);
    carry.edge.previousBitIsOne = (block[-1] & 1) != 0;
    return carry;
}

// Blocks are tested on their own but for what the bytes before them hand on, so many of them are
// tested in pieces side by side, each piece on a thread of its own.
constexpr std::size_t blocksPerPiece = 256;

std::size_t pieceThreads() {
    static const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    return threads;
}

}  // namespace

void BlockStream::add(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && startWordFilled_ < startWordBytes) {
        startWord_[startWordFilled_++] = bytes.front();
        bytes = bytes.subspan(1);
        if (startWordFilled_ == startWordBytes) {
            std::memcpy(&previousWord_, startWord_.data(), sizeof previousWord_);
        }
    }
    while (!bytes.empty()) {
        if (blockFilled_ == 0 && bytes.size() >= blockBytes) {
            // Whole blocks in the bytes given: tested where they lie.
            const std::size_t whole = bytes.size() - bytes.size() % blockBytes;
            testWhole(bytes.first(whole));
            bytes = bytes.subspan(whole);
            continue;
        }
        const std::size_t taken = std::min(bytes.size(), blockBytes - blockFilled_);
        std::copy_n(bytes.begin(), taken,
                    block_.begin() + static_cast<std::ptrdiff_t>(blockFilled_));
        blockFilled_ += taken;
        bytes = bytes.subspan(taken);
        if (blockFilled_ == blockBytes) {
            testWhole(block_);
            blockFilled_ = 0;
        }
    }
}

void BlockStream::testWhole(std::span<const std::uint8_t> blocks) {
    const std::size_t count = blocks.size() / blockBytes;
    const std::size_t pieces =
        std::min(pieceThreads(), std::max<std::size_t>(count / blocksPerPiece, 1));
    const std::size_t perPiece = (count + pieces - 1) / pieces;

    Carry first{previousWord_, edge_};
    std::vector<PieceResult> results(pieces);
    {
        std::vector<std::jthread> helpers;
        for (std::size_t piece = 1; piece < pieces; ++piece) {
            const auto part = blocks.subspan(piece * perPiece * blockBytes)
                                  .first(std::min(perPiece, count - piece * perPiece) * blockBytes);
            helpers.emplace_back([part, &result = results[piece]] {
                Carry carry = carryBefore(part.data());
                testInOrder(part, carry, result);
            });
        }
        testInOrder(blocks.first(std::min(perPiece, count) * blockBytes), first, results[0]);
    }
    for (const PieceResult& piece : results) {
        counts_.add(piece.counts);
        for (std::size_t value = 0; value < blockByteCounts_.size(); ++value) {
            blockByteCounts_[value] += piece.byteCounts[value];
        }
    }
    const std::uint8_t* end = blocks.data() + blocks.size();
    const Carry last = carryBefore(end);
    previousWord_ = last.previousWord;
    edge_ = last.edge;
}

FileByteCounts BlockStream::byteCounts() const {
    FileByteCounts counts = blockByteCounts_;
    for (std::size_t i = 0; i < startWordFilled_; ++i) {
        ++counts[startWord_[i]];
    }
    for (std::size_t i = 0; i < blockFilled_; ++i) {
        ++counts[block_[i]];
    }
    return counts;
}

}  // namespace verify::fips
