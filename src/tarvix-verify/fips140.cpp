#include "tarvix-verify/fips140.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <immintrin.h>

#include "generators/vector_targets.h"
#include "platform/processor.h"

namespace verify::fips {
namespace {

// The block's 20,000 bits as 64-bit words, the block's first bit as the most significant bit of
// the first word: 312 whole words and 32 bits; rounded up to whole registers of four words.
constexpr std::size_t wholeWords = 312;
constexpr std::size_t blockWords = wholeWords + 1;
constexpr std::size_t paddedWords = 316;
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
// all count as changes, so that its last run ends with it.
struct BlockBits {
    // Zeros behind the block.
    alignas(32) std::array<std::uint64_t, paddedWords> bits;
    // Where the runs start; none behind the block.
    alignas(32) std::array<std::uint64_t, paddedWords> starts;
    // Every change, and every bit behind the block.
    alignas(32) std::array<std::uint64_t, paddedWords + 1> changes;
};

// The runs of each bit with at least 1 to 6 bits. A run of 26 bits or more has at least two whole
// bytes without a change in it: only blocks with such bytes are searched for one.
struct RunsAtLeast {
    std::array<std::uint64_t, 6> ones{};
    std::array<std::uint64_t, 6> zeros{};
    bool wholeBytesUnchanged = false;
};

TARVIX_INLINE_EVERYWHERE void readBits(std::span<const std::uint8_t, blockBytes> block,
                                       BlockBits& read) {
    for (std::size_t j = 0; j < wholeWords; ++j) {
        read.bits[j] = bigEndianWord(block.data() + 8 * j);
    }
    std::uint32_t tail;
    std::memcpy(&tail, block.data() + 8 * wholeWords, sizeof tail);
    read.bits[wholeWords] = std::uint64_t{__builtin_bswap32(tail)} << 32;
    std::uint64_t bitBefore = ~read.bits[0] >> 63;
    for (std::size_t j = 0; j < blockWords; ++j) {
        read.changes[j] = read.bits[j] ^ ((read.bits[j] >> 1) | (bitBefore << 63));
        read.starts[j] = read.changes[j];
        bitBefore = read.bits[j] & 1;
    }
    read.starts[wholeWords] &= lastWordBits;
    read.changes[wholeWords] |= ~lastWordBits;
    for (std::size_t j = blockWords; j < paddedWords; ++j) {
        read.bits[j] = read.starts[j] = 0;
    }
    std::fill(read.changes.begin() + blockWords, read.changes.end(), ~std::uint64_t{0});
}

// Inlined into a form with the population count instruction and one without.
TARVIX_INLINE_EVERYWHERE RunsAtLeast countWordByWord(const BlockBits& read) {
    std::uint64_t ones1 = 0, ones2 = 0, ones3 = 0, ones4 = 0, ones5 = 0, ones6 = 0;
    std::uint64_t zeros1 = 0, zeros2 = 0, zeros3 = 0, zeros4 = 0, zeros5 = 0, zeros6 = 0;
    bool wholeBytesUnchanged = false;
    const auto count = [](std::uint64_t& total, std::uint64_t starts, std::uint64_t changedSoon) {
        total += static_cast<std::uint64_t>(std::popcount(starts & ~changedSoon));
    };
    for (std::size_t j = 0; j < blockWords; ++j) {
        const std::uint64_t here = read.changes[j];
        const std::uint64_t next = read.changes[j + 1];
        const std::uint64_t onesStart = read.starts[j] & read.bits[j];
        const std::uint64_t zerosStart = read.starts[j] & ~read.bits[j];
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
    return {{ones1, ones2, ones3, ones4, ones5, ones6},
            {zeros1, zeros2, zeros3, zeros4, zeros5, zeros6},
            wholeBytesUnchanged};
}

// Adds the population count of each byte of `words` to the byte's total, by a table of the counts
// of the 16 nibbles. Registers by reference: a vector passed by value to a function compiled
// without AVX2 would change the calling convention.
TARVIX_AVX2 void addBytePopulations(__m256i& totals, const __m256i& words) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
                                           2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(words, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(words, 4), nibble);
    totals = _mm256_add_epi8(
        totals, _mm256_add_epi8(_mm256_shuffle_epi8(table, low), _mm256_shuffle_epi8(table, high)));
}

TARVIX_AVX2 void loadFour(__m256i& words, const std::uint64_t* from) {
    words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

TARVIX_AVX2 std::uint64_t sumOfLanes(const __m256i& lanes) {
    alignas(32) std::uint64_t words[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(words), lanes);
    return words[0] + words[1] + words[2] + words[3];
}

// The same counts four words at a time, twice as fast: AVX2 has no population count of its own,
// but its table lookup counts the bits of 32 bytes at once. The counts are summed per byte for 28
// steps (at most 8 a step, below 256) and then into 64-bit totals.
TARVIX_AVX2 RunsAtLeast countFourWordsAtATime(const BlockBits& read) {
    constexpr std::size_t stepsPerSum = 28;
    const __m256i zero = _mm256_setzero_si256();
    __m256i ones[6];
    __m256i zeros[6];
    for (int k = 0; k < 6; ++k) {
        ones[k] = zeros[k] = zero;
    }
    __m256i unchanged = zero;
    for (std::size_t first = 0; first < paddedWords; first += 4 * stepsPerSum) {
        __m256i onesHere[6];
        __m256i zerosHere[6];
        for (int k = 0; k < 6; ++k) {
            onesHere[k] = zerosHere[k] = zero;
        }
        const std::size_t end = std::min(paddedWords, first + 4 * stepsPerSum);
        for (std::size_t j = first; j < end; j += 4) {
            __m256i here, next, bits, starts;
            loadFour(here, &read.changes[j]);
            loadFour(next, &read.changes[j + 1]);
            loadFour(bits, &read.bits[j]);
            loadFour(starts, &read.starts[j]);
            const __m256i onesStart = _mm256_and_si256(starts, bits);
            const __m256i zerosStart = _mm256_andnot_si256(bits, starts);
            __m256i soon = zero;
            for (int k = 0; k < 6; ++k) {
                if (k > 0) {
                    soon = _mm256_or_si256(soon, _mm256_or_si256(_mm256_slli_epi64(here, k),
                                                                 _mm256_srli_epi64(next, 64 - k)));
                }
                addBytePopulations(onesHere[k], _mm256_andnot_si256(soon, onesStart));
                addBytePopulations(zerosHere[k], _mm256_andnot_si256(soon, zerosStart));
            }
            // hasZeroByte of each word, in its lane.
            const __m256i spans = _mm256_or_si256(_mm256_or_si256(here, _mm256_slli_epi64(here, 8)),
                                                  _mm256_srli_epi64(next, 56));
            unchanged = _mm256_or_si256(
                unchanged,
                _mm256_andnot_si256(spans, _mm256_sub_epi64(spans, _mm256_set1_epi8(1))));
        }
        for (int k = 0; k < 6; ++k) {
            ones[k] = _mm256_add_epi64(ones[k], _mm256_sad_epu8(onesHere[k], zero));
            zeros[k] = _mm256_add_epi64(zeros[k], _mm256_sad_epu8(zerosHere[k], zero));
        }
    }
    RunsAtLeast runs;
    for (std::size_t k = 0; k < 6; ++k) {
        runs.ones[k] = sumOfLanes(ones[k]);
        runs.zeros[k] = sumOfLanes(zeros[k]);
    }
    runs.wholeBytesUnchanged =
        !_mm256_testz_si256(unchanged, _mm256_set1_epi8(static_cast<char>(0x80)));
    return runs;
}

TARVIX_INLINE_EVERYWHERE RunCounts exactCounts(const RunsAtLeast& atLeast, const BlockBits& read) {
    RunCounts runs;
    for (std::size_t k = 0; k < 6; ++k) {
        const auto longer = [&](const std::array<std::uint64_t, 6>& counts) {
            return k < 5 ? counts[k + 1] : 0;
        };
        runs.ones[k] = static_cast<std::uint32_t>(atLeast.ones[k] - longer(atLeast.ones));
        runs.zeros[k] = static_cast<std::uint32_t>(atLeast.zeros[k] - longer(atLeast.zeros));
    }
    if (atLeast.wholeBytesUnchanged) {
        for (std::size_t j = 0; j < blockWords && !runs.longRun; ++j) {
            std::uint64_t changedSoon = 0;
            for (int after = 1; after < 26; ++after) {
                changedSoon |= (read.changes[j] << after) | (read.changes[j + 1] >> (64 - after));
            }
            runs.longRun = (read.starts[j] & ~changedSoon) != 0;
        }
    }
    return runs;
}

// Aligned to a cache line: measured, where the linker happened to place the loop moved the block
// tests' speed by a tenth (bench/verify_benchmark).
__attribute__((target("popcnt"), aligned(64))) RunCounts countRunsWithPopulationCount(
    std::span<const std::uint8_t, blockBytes> block) {
    BlockBits read;
    readBits(block, read);
    return exactCounts(countWordByWord(read), read);
}

RunCounts countRunsPortably(std::span<const std::uint8_t, blockBytes> block) {
    BlockBits read;
    readBits(block, read);
    return exactCounts(countWordByWord(read), read);
}

TARVIX_AVX2_FORM RunCounts countRunsWithAvx2(std::span<const std::uint8_t, blockBytes> block) {
    BlockBits read;
    readBits(block, read);
    return exactCounts(countFourWordsAtATime(read), read);
}

// Decided once, before main, from CPUID. Not a function clone with a resolver: the loader runs a
// resolver before a sanitizer's run time has started, and an instrumented one then crashes.
// (The generators' vector form is such a choice too, but another file's, made in an order that
// this one's cannot rely on.)
const RunCounting fastest = platform::vectorSupport().avx2   ? RunCounting::fourWordsAtATime
                            : platform::hasPopulationCount() ? RunCounting::populationCount
                                                             : RunCounting::portable;

RunCounts countRuns(std::span<const std::uint8_t, blockBytes> block, RunCounting counting) {
    switch (counting) {
        case RunCounting::fourWordsAtATime:
            return countRunsWithAvx2(block);
        case RunCounting::populationCount:
            return countRunsWithPopulationCount(block);
        case RunCounting::portable:
            break;
    }
    return countRunsPortably(block);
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

namespace {

// How often each of the 16 nibble values occurs in a block, its bytes' two: what monobit and poker
// take from the block. From the byte counts in rows of 16, the high nibble's count a row's sum
// and the low nibble's a column's, which the compiler adds up in vector registers.
using NibbleCounts = std::array<std::uint32_t, 16>;

NibbleCounts nibblesOf(const ByteCounts& counts) {
    NibbleCounts high{};
    NibbleCounts low{};
    for (std::size_t row = 0; row < 16; ++row) {
        for (std::size_t column = 0; column < 16; ++column) {
            const std::uint32_t count = counts[16 * row + column];
            high[row] += count;
            low[column] += count;
        }
    }
    for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        high[nibble] += low[nibble];
    }
    return high;
}

bool failsMonobitWith(const NibbleCounts& nibbles) {
    std::uint32_t ones = 0;
    for (std::size_t nibble = 0; nibble < nibbles.size(); ++nibble) {
        ones += nibbles[nibble] * static_cast<std::uint32_t>(std::popcount(nibble));
    }
    return ones <= monobitLow || ones >= monobitHigh;
}

bool failsPokerWith(const NibbleCounts& nibbles, bool extraFifteen) {
    std::uint64_t squares = 0;
    for (std::size_t nibble = 0; nibble < nibbles.size(); ++nibble) {
        const std::uint64_t count = nibbles[nibble] + (nibble == 15 && extraFifteen ? 1 : 0);
        squares += count * count;
    }
    return squares <= pokerLow || squares >= pokerHigh;
}

}  // namespace

bool failsMonobit(const ByteCounts& counts) {
    return failsMonobitWith(nibblesOf(counts));
}

bool failsPoker(const ByteCounts& counts, bool extraFifteen) {
    return failsPokerWith(nibblesOf(counts), extraFifteen);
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

RunCounting fastestRunCounting() {
    return fastest;
}

RunTallies runTallies(std::span<const std::uint8_t, blockBytes> block, BlockEdge edge,
                      RunCounting counting) {
    return talliesOf(block, countRuns(block, counting), edge);
}

bool failsRuns(const RunTallies& tallies) {
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        if (tallies[i] < runsLow[i % 6] || tallies[i] > runsHigh[i % 6]) {
            return true;
        }
    }
    return false;
}

bool hasLongRun(std::span<const std::uint8_t, blockBytes> block, RunCounting counting) {
    return countRuns(block, counting).longRun;
}

BlockFailures testBlock(std::span<const std::uint8_t, blockBytes> block, const ByteCounts& counts,
                        BlockEdge edge) {
    BlockFailures failures;
    const NibbleCounts nibbles = nibblesOf(counts);
    failures.monobit = failsMonobitWith(nibbles);
    failures.poker = failsPokerWith(nibbles, edge.addsNibbleFifteen(block));
    const RunCounts runs = countRuns(block, fastest);
    failures.runs = failsRuns(talliesOf(block, runs, edge));
    failures.longRun = runs.longRun;
    return failures;
}

// Each word against the one before it in the block, which the compiler compares four at a time.
bool failsContinuousRun(std::span<const std::uint8_t, blockBytes> block, std::uint32_t& previous) {
    const auto wordAt = [&](std::size_t at) {
        std::uint32_t word;
        std::memcpy(&word, block.data() + at, sizeof word);
        return word;
    };
    bool repeated = wordAt(0) == previous;
    for (std::size_t at = 4; at < blockBytes; at += 4) {
        repeated |= wordAt(at) == wordAt(at - 4);
    }
    previous = wordAt(blockBytes - 4);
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

Carry carryBefore(const std::uint8_t* block) {
    Carry carry;
    std::memcpy(&carry.previousWord, block - startWordBytes, sizeof carry.previousWord);
    carry.edge.previousBitIsOne = (block[-1] & 1) != 0;
    return carry;
}

void testBlocks(std::span<const std::uint8_t> blocks, Carry& carry, BlockTally& tally) {
    for (; !blocks.empty(); blocks = blocks.subspan(blockBytes)) {
        const auto block = blocks.first<blockBytes>();
        ByteCounts counts{};
        for (const std::uint8_t byte : block) {
            ++counts[byte];
        }
        for (std::size_t value = 0; value < counts.size(); ++value) {
            tally.byteCounts[value] += counts[value];
        }
        BlockFailures failures = testBlock(block, counts, carry.edge);
        failures.continuousRun = failsContinuousRun(block, carry.previousWord);
        tally.counts.add(failures);
        carry.edge.previousBitIsOne = bitOf(block, 8 * blockBytes - 1);
    }
}

void BlockStream::add(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && startWordFilled_ < startWordBytes) {
        startWord_[startWordFilled_++] = bytes.front();
        bytes = bytes.subspan(1);
        if (startWordFilled_ == startWordBytes) {
            std::memcpy(&carry_.previousWord, startWord_.data(), sizeof carry_.previousWord);
        }
    }
    while (!bytes.empty()) {
        if (blockFilled_ == 0 && bytes.size() >= blockBytes) {
            // Whole blocks in the bytes given: tested where they lie.
            const std::size_t whole = bytes.size() - bytes.size() % blockBytes;
            testBlocks(bytes.first(whole), carry_, tally_);
            bytes = bytes.subspan(whole);
            continue;
        }
        const std::size_t taken = std::min(bytes.size(), blockBytes - blockFilled_);
        std::copy_n(bytes.begin(), taken,
                    block_.begin() + static_cast<std::ptrdiff_t>(blockFilled_));
        blockFilled_ += taken;
        bytes = bytes.subspan(taken);
        if (blockFilled_ == blockBytes) {
            testBlocks(block_, carry_, tally_);
            blockFilled_ = 0;
        }
    }
}

FileByteCounts BlockStream::byteCounts() const {
    FileByteCounts counts = tally_.byteCounts;
    for (std::size_t i = 0; i < startWordFilled_; ++i) {
        ++counts[startWord_[i]];
    }
    for (std::size_t i = 0; i < blockFilled_; ++i) {
        ++counts[block_[i]];
    }
    return counts;
}

}  // namespace verify::fips
