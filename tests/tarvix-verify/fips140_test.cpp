// rngtest's FIPS 140-2 block tests: the bounds of each test, rngtest's ways of tallying runs and
// of carrying a block's last bit into the next, its framing of a file, and the fast run counts
// against a plain walk through the bits.
#include "tarvix-verify/fips140.h"

#include "tarvix-verify/file_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <tuple>
#include <vector>

namespace {

using namespace verify::fips;

using Block = std::array<std::uint8_t, blockBytes>;
using Bits = std::vector<bool>;

Block blockOf(const Bits& bits) {
    Block block{};
    for (std::size_t i = 0; i < bits.size() && i < 8 * blockBytes; ++i) {
        block[i / 8] |= static_cast<std::uint8_t>(bits[i] << (7 - i % 8));
    }
    return block;
}

Bits bitsOf(const Block& block) {
    Bits bits;
    for (const std::uint8_t byte : block) {
        for (int bit = 7; bit >= 0; --bit) {
            bits.push_back((byte >> bit) & 1);
        }
    }
    return bits;
}

// Runs of the given lengths, alternating, from `first` on.
Bits runsOf(bool first, const std::vector<std::size_t>& lengths) {
    Bits bits;
    bool bit = first;
    for (const std::size_t length : lengths) {
        bits.insert(bits.end(), length, bit);
        bit = !bit;
    }
    return bits;
}

Block randomBlock(std::mt19937& random) {
    Block block;
    std::generate(block.begin(), block.end(), [&] { return static_cast<std::uint8_t>(random()); });
    return block;
}

ByteCounts countsOf(const Block& block) {
    ByteCounts counts{};
    for (const std::uint8_t byte : block) {
        ++counts[byte];
    }
    return counts;
}

// rngtest's walk through the bits, as its results on crafted files show it: the run length
// starts one below zero for each block, the bit last seen goes on from block to block, a change
// of bit tallies the ended run with the new bit, the last run with its own; a tally at index -1
// lands on the nibble count of 1111.
struct Walk {
    RunTallies tallies{};
    bool extraFifteen = false;
    bool longRun = false;
    bool lastBit = false;
};

Walk walkBits(const Block& block, bool previousBit) {
    Walk walk;
    bool last = previousBit;
    int length = -1;
    const auto tally = [&](int index) {
        if (index < 0) {
            walk.extraFifteen = true;
        } else {
            ++walk.tallies[static_cast<std::size_t>(index)];
        }
    };
    for (const bool bit : bitsOf(block)) {
        if (bit != last) {
            tally(std::min(length, 5) + 6 * bit);
            walk.longRun |= length >= 25;
            length = 0;
            last = bit;
        } else {
            ++length;
        }
    }
    tally(std::min(length, 5) + 6 * last);
    walk.longRun |= length >= 25;
    walk.lastBit = last;
    return walk;
}

TEST(Monobit, PassesStrictlyBetween9725And10275OneBits) {
    struct Case {
        std::uint32_t ones;
        bool fails;
    };
    for (const Case c : {Case{9724, true}, Case{9725, true}, Case{9726, false}, Case{10000, false},
                         Case{10274, false}, Case{10275, true}}) {
        // Bytes of eight ones, one byte with the rest of them, zero bytes after them.
        ByteCounts counts{};
        counts[0xFF] = c.ones / 8;
        counts[(0xFF00 >> (c.ones % 8)) & 0xFF] += c.ones % 8 ? 1 : 0;
        std::uint32_t bytes = 0;
        for (const std::uint32_t count : counts) {
            bytes += count;
        }
        counts[0x00] += blockBytes - bytes;
        EXPECT_EQ(failsMonobit(counts), c.fails) << c.ones << " ones";
    }
}

// Nibble counts with the given sum of squares, made of bytes that pair the nibbles in order.
ByteCounts countsWithNibbles(const std::array<std::uint32_t, 16>& nibbles) {
    std::vector<std::uint8_t> all;
    for (std::uint8_t value = 0; value < 16; ++value) {
        all.insert(all.end(), nibbles[value], value);
    }
    ByteCounts counts{};
    for (std::size_t i = 0; i + 1 < all.size(); i += 2) {
        ++counts[static_cast<std::size_t>(all[i] << 4 | all[i + 1])];
    }
    return counts;
}

TEST(Poker, PassesStrictlyBetweenX216AndX4617) {
    struct Case {
        std::array<std::uint32_t, 16> nibbles;
        std::uint64_t squares;  // X = 16/5000 squares - 5000
        bool fails;
    };
    const Case cases[] = {
        {{331, 316, 310, 314, 312, 313, 313, 313, 295, 311, 312, 312, 312, 312, 312, 312},
         1563174,
         true},  // X = 2.1568
        {{331, 316, 310, 314, 313, 313, 313, 313, 295, 311, 311, 312, 312, 312, 312, 312},
         1563176,
         false},  // X = 2.1632
        {{397, 321, 304, 313, 313, 313, 313, 313, 228, 313, 312, 312, 312, 312, 312, 312},
         1576928,
         false},  // X = 46.1696
        {{397, 322, 305, 312, 313, 313, 313, 313, 228, 312, 312, 312, 312, 312, 312, 312},
         1576930,
         true},  // X = 46.1760
    };
    for (const Case& c : cases) {
        std::uint64_t squares = 0;
        for (const std::uint32_t count : c.nibbles) {
            squares += std::uint64_t{count} * count;
        }
        ASSERT_EQ(squares, c.squares);
        EXPECT_EQ(failsPoker(countsWithNibbles(c.nibbles)), c.fails) << c.squares;
    }
}

TEST(Runs, EveryIntervalHoldsItsBoundsAndNoMore) {
    const RunTallies middle = {2500, 1250, 625, 312, 156, 156, 2500, 1250, 625, 312, 156, 156};
    EXPECT_FALSE(failsRuns(middle));
    const std::uint32_t low[] = {2315, 1114, 527, 240, 103, 103};
    const std::uint32_t high[] = {2685, 1386, 723, 384, 209, 209};
    for (std::size_t i = 0; i < middle.size(); ++i) {
        RunTallies tallies = middle;
        tallies[i] = low[i % 6];
        EXPECT_FALSE(failsRuns(tallies)) << i;
        tallies[i] = low[i % 6] - 1;
        EXPECT_TRUE(failsRuns(tallies)) << i;
        tallies[i] = high[i % 6];
        EXPECT_FALSE(failsRuns(tallies)) << i;
        tallies[i] = high[i % 6] + 1;
        EXPECT_TRUE(failsRuns(tallies)) << i;
    }
}

// 0x55...: 10,000 runs of one zero and 10,000 of one one, the last run a one.
TEST(Runs, EveryRunButTheLastIsTalliedWithTheBitAfterIt) {
    Block alternating;
    alternating.fill(0x55);
    RunTallies expected{};
    expected[0] = 9999;   // the ones, less the last
    expected[6] = 10001;  // the zeros and the last one
    EXPECT_EQ(runTallies(alternating), expected);
}

// 0xAA...: the first bit is a one, which after the zero that rngtest starts from ends a run of no
// bits, tallied among the runs of 6 or more.
TEST(Runs, AFirstOneAfterAZeroAddsARunOfSixOrMore) {
    Block alternating;
    alternating.fill(0xAA);
    RunTallies expected{};
    expected[0] = 10001;  // the ones and the last zero
    expected[5] = 1;
    expected[6] = 9999;
    EXPECT_EQ(runTallies(alternating), expected);
    expected[5] = 0;
    EXPECT_EQ(runTallies(alternating, BlockEdge{true}), expected);
}

// After a block whose last bit is a one, a block that begins with a zero counts the nibble 1111
// once more: a poker result on the lower bound flips to a pass.
TEST(Poker, AfterALastOneAFirstZeroCountsNibble1111OnceMore) {
    const std::array<std::uint32_t, 16> nibbles = {331, 316, 310, 314, 312, 313, 313, 313,
                                                   295, 311, 312, 312, 312, 312, 312, 312};
    const ByteCounts counts = countsWithNibbles(nibbles);
    Block startsWithZero{};
    startsWithZero[0] = 0x7F;
    EXPECT_TRUE(failsPoker(counts));
    EXPECT_FALSE(BlockEdge{false}.addsNibbleFifteen(startsWithZero));
    EXPECT_TRUE(BlockEdge{true}.addsNibbleFifteen(startsWithZero));
    EXPECT_FALSE(failsPoker(counts, true));
    Block startsWithOne{};
    startsWithOne[0] = 0x80;
    EXPECT_FALSE(BlockEdge{true}.addsNibbleFifteen(startsWithOne));
    EXPECT_TRUE(BlockEdge{false}.addsRunOfSixOrMore(startsWithOne));
}

TEST(LongRun, TwentySixEqualBitsFailWhereverTheyStandTwentyFiveDoNot) {
    std::mt19937 random(26);
    for (const bool bit : {false, true}) {
        for (const std::size_t start : {std::size_t{0}, std::size_t{50}, std::size_t{60},
                                        std::size_t{19968 - 13}, std::size_t{20000 - 26}}) {
            for (const std::size_t length : {std::size_t{25}, std::size_t{26}}) {
                Bits bits;
                for (std::size_t i = 0; i < 8 * blockBytes; ++i) {
                    bits.push_back(i % 2 == 0);  // no long run anywhere else
                }
                const std::size_t from = std::min(start, 8 * blockBytes - length);
                std::fill(bits.begin() + static_cast<std::ptrdiff_t>(from),
                          bits.begin() + static_cast<std::ptrdiff_t>(from + length), bit);
                // The bits around the run differ from it, so that it is exactly this long.
                if (from > 0) {
                    bits[from - 1] = !bit;
                }
                if (from + length < bits.size()) {
                    bits[from + length] = !bit;
                }
                EXPECT_EQ(hasLongRun(blockOf(bits)), length == 26)
                    << "bit " << bit << ", " << length << " from " << from;
            }
        }
    }
    Block zeros{};
    EXPECT_TRUE(hasLongRun(zeros));
}

// Each way of counting runs that the processor runs: the fastest, and the narrower ones.
std::vector<RunCounting> countingsOfThisProcessor() {
    std::vector<RunCounting> countings = {RunCounting::portable};
    if (fastestRunCounting() != RunCounting::portable) {
        countings.push_back(RunCounting::populationCount);
    }
    if (fastestRunCounting() == RunCounting::fourWordsAtATime) {
        countings.push_back(RunCounting::fourWordsAtATime);
    }
    return countings;
}

// The counts from masks of whole words, in every form the processor runs, against rngtest's walk
// through the bits: random blocks, and blocks of runs around 5 and 6 bits and 25 and 26 bits,
// which meet the words' edges at every position.
TEST(Runs, TheTalliesAreThoseOfRngtestsWalkThroughTheBits) {
    std::mt19937 random(2500);
    std::vector<Block> blocks;
    for (int i = 0; i < 40; ++i) {
        blocks.push_back(randomBlock(random));
    }
    for (const std::size_t around : {std::size_t{5}, std::size_t{25}}) {
        for (const bool first : {false, true}) {
            std::vector<std::size_t> lengths;
            for (std::size_t total = 0; total < 8 * blockBytes;) {
                lengths.push_back(around + random() % 3);
                total += lengths.back();
            }
            blocks.push_back(blockOf(runsOf(first, lengths)));
        }
    }
    Block zeros{};
    blocks.push_back(zeros);
    for (const RunCounting counting : countingsOfThisProcessor()) {
        for (const bool previousBit : {false, true}) {
            for (const Block& block : blocks) {
                const Walk walk = walkBits(block, previousBit);
                const BlockEdge edge{previousBit};
                EXPECT_EQ(runTallies(block, edge, counting), walk.tallies)
                    << static_cast<int>(counting);
                EXPECT_EQ(edge.addsNibbleFifteen(block), walk.extraFifteen);
                EXPECT_EQ(hasLongRun(block, counting), walk.longRun) << static_cast<int>(counting);
            }
        }
    }
}

TEST(ContinuousRun, AWordEqualToTheOneBeforeFailsAcrossBlocksToo) {
    std::mt19937 random(4);
    Block block = randomBlock(random);
    std::uint32_t previous = 0x12345678;
    EXPECT_FALSE(failsContinuousRun(block, previous));
    std::uint32_t last;
    std::memcpy(&last, block.data() + blockBytes - 4, 4);
    EXPECT_EQ(previous, last);

    Block next = randomBlock(random);
    std::memcpy(next.data(), &previous, 4);
    EXPECT_TRUE(failsContinuousRun(next, previous));

    // Equal bytes that are not two whole words in a row do not count.
    Block shifted = randomBlock(random);
    std::copy_n(shifted.begin() + 101, 4, shifted.begin() + 105);
    previous = 0;
    EXPECT_FALSE(failsContinuousRun(shifted, previous));
    std::copy_n(shifted.begin() + 100, 4, shifted.begin() + 104);
    previous = 0;
    EXPECT_TRUE(failsContinuousRun(shifted, previous));
}

// The first 4 bytes start the continuous run test; blocks follow, a partial one at the end is
// tested by nothing.
TEST(BlockStream, StartWordThenWholeBlocksOnly) {
    std::vector<std::uint8_t> zeros(4 + 2 * blockBytes + blockBytes - 1, 0);
    BlockStream stream;
    stream.add(zeros);
    const Counts counts = stream.counts();
    EXPECT_EQ(counts.blocks, 2u);
    EXPECT_EQ(counts.failedBlocks, 2u);
    EXPECT_EQ(counts.monobit, 2u);
    EXPECT_EQ(counts.poker, 2u);
    EXPECT_EQ(counts.runs, 2u);
    EXPECT_EQ(counts.longRun, 2u);
    EXPECT_EQ(counts.continuousRun, 2u);
    EXPECT_EQ(stream.byteCounts()[0], zeros.size());
}

// Bytes handed over at once, in pieces side by side, or a few at a time give the same tallies.
TEST(BlockStream, HowTheBytesArriveChangesNothing) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(4 + 3000 * blockBytes + 17);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<std::uint8_t>(random()); });
    // Blocks on the edges of the poker and runs tests, so that the edges between blocks matter.
    for (std::size_t at = 4 + 2 * blockBytes; at < bytes.size(); at += 97 * blockBytes) {
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 40, 0xFF);
    }

    BlockStream whole;
    whole.add(bytes);
    BlockStream pieces;
    for (std::size_t at = 0, size = 1; at < bytes.size(); at += size, size = size * 3 + 1) {
        pieces.add(std::span(bytes).subspan(at, std::min(size, bytes.size() - at)));
    }
    for (const BlockStream* stream : {&whole, &pieces}) {
        const Counts counts = stream->counts();
        EXPECT_EQ(counts.blocks, 3000u);
        EXPECT_GT(counts.longRun, 0u);
        EXPECT_EQ(stream->byteCounts(), whole.byteCounts());
    }
    const Counts a = whole.counts();
    const Counts b = pieces.counts();
    EXPECT_EQ(std::tie(a.failedBlocks, a.monobit, a.poker, a.runs, a.longRun, a.continuousRun),
              std::tie(b.failedBlocks, b.monobit, b.poker, b.runs, b.longRun, b.continuousRun));

    // And each block tested by hand, with the carry from the one before, agrees.
    Counts byHand;
    std::uint32_t previousWord;
    std::memcpy(&previousWord, bytes.data(), 4);
    BlockEdge edge;
    for (std::size_t at = 4; at + blockBytes <= bytes.size(); at += blockBytes) {
        Block block;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), blockBytes, block.begin());
        BlockFailures failures = testBlock(block, countsOf(block), edge);
        failures.continuousRun = failsContinuousRun(block, previousWord);
        byHand.add(failures);
        edge.previousBitIsOne = block.back() & 1;
    }
    EXPECT_EQ(std::tie(a.failedBlocks, a.monobit, a.poker, a.runs, a.longRun, a.continuousRun),
              std::tie(byHand.failedBlocks, byHand.monobit, byHand.poker, byHand.runs,
                       byHand.longRun, byHand.continuousRun));
}

}  // namespace

namespace {

// A block whose poker result turns on the bit before it, one past the last piece of the bytes
// that rngtest tests in order: in one piece of bytes, split at its edge, and as the first block of
// a later piece of the file check, it fails the same.
TEST(BlockCarry, ABlockOnTheEdgeFailsTheSameWhereverThePiecesOfTheBytesEnd) {
    // The poker test's lower bound, passed only with one more nibble 1111: after a last bit 1, a
    // first bit 0 (BlockEdge). Bytes that pair the nibbles in order, the first byte's high nibble
    // 0.
    const std::array<std::uint32_t, 16> nibbles = {331, 316, 310, 314, 312, 313, 313, 313,
                                                   295, 311, 312, 312, 312, 312, 312, 312};
    std::vector<std::uint8_t> pairs;
    for (std::uint8_t value = 0; value < 16; ++value) {
        pairs.insert(pairs.end(), nibbles[value], value);
    }
    Block edge{};
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        edge[i / 2] = static_cast<std::uint8_t>(pairs[i] << 4 | pairs[i + 1]);
    }
    ASSERT_TRUE(failsPoker(countsOf(edge)));
    ASSERT_FALSE(failsPoker(countsOf(edge), true));

    std::mt19937 random(100);
    // The start word and 100 random blocks, the last of them ending in a one: the file check's
    // first piece; then the edge block, the first of its second piece; then random blocks.
    std::vector<std::uint8_t> bytes(4 + verify::Piece::blocks * blockBytes);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<std::uint8_t>(random()); });
    bytes.back() |= 1;
    const std::size_t edgeAt = bytes.size();
    bytes.insert(bytes.end(), edge.begin(), edge.end());
    for (int i = 0; i < 50; ++i) {
        const Block block = randomBlock(random);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }

    BlockStream whole;
    whole.add(bytes);
    BlockStream split;
    split.add(std::span(bytes).first(edgeAt));
    split.add(std::span(bytes).subspan(edgeAt));
    const verify::FileFigures pieces = verify::figuresOf(bytes);
    for (const Counts* counts : {&whole.counts(), &split.counts(), &pieces.blocks}) {
        EXPECT_EQ(counts->blocks, 151u);
        EXPECT_EQ(std::tie(counts->failedBlocks, counts->poker, counts->runs),
                  std::tie(whole.counts().failedBlocks, whole.counts().poker, whole.counts().runs));
    }
    // And with the last bit before it a zero, the edge block fails its poker test everywhere.
    bytes[edgeAt - 1] &= 0xFE;
    BlockStream zeroBefore;
    zeroBefore.add(bytes);
    EXPECT_EQ(zeroBefore.counts().poker, whole.counts().poker + 1);
    EXPECT_EQ(verify::figuresOf(bytes).blocks.poker, whole.counts().poker + 1);
}

}  // namespace
