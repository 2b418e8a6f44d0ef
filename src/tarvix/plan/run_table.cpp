/*
 * Holds the benchmark runs in a constant table and decides which of its rows take place. A row
 * takes place when it is selected, by name or by group, and its instruction is usable under the
 * given conditions. Selections are pointers to the table's own rows: rowNamed hands them out and
 * the filters compare addresses. conditionsOnThisProcessor leaves the selection unset, so a call
 * that names its runs has to fill it in before asking runsTakingPlace or selectedRunsLeftOut.
 */
#include "tarvix/plan/run_table.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "generators/dummy_byte_generator.h"
#include "generators/hardware_generators.h"
#include "generators/hardware_seed_generators.h"
#include "generators/hardware_seed_support.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/pcg64.h"
#include "generators/recorded_state.h"
#include "generators/system_random.h"
#include "generators/xoshiro256.h"
#include "tarvix/bench/benchmark_run.h"
#if TARVIX_CIPHER_GENERATORS
#include "generators/aes128_ctr.h"
#include "generators/chacha20.h"
#endif

namespace tarvix {
namespace {

// Builds the row for generator class G. The address of runBenchmark<G> is what ties the class to
// the row; afterwards all rows have the same type and can share one array.
template <typename G>
constexpr RunRow row(std::string_view name, std::string_view label, std::string_view fileName,
                     RunGroup group, Instruction instruction = Instruction::none) {
    std::size_t recordedStateWords = 0;
    // Decided at compile time, so G::stateWordCount is named just for generators that have it; the
    // others keep 0.
    if constexpr (generators::RecordsItsState<G>) {
        recordedStateWords = G::stateWordCount;
    }
    return {name, label, fileName, group, instruction, recordedStateWords, &runBenchmark<G>};
}

using enum RunGroup;
using enum Instruction;
using namespace generators;

// The position of a row is its place in the run order, and the filters below keep that order. The
// array lives as long as the program, so pointers to its rows stay valid. Names must differ by
// more than case, since rowNamed returns the first match.
constexpr auto table = std::to_array<RunRow>({
    row<DummyByteGenerator>("dummy", "Dummy Byte", {}, standard),
        row<MultiplyWithCarry>("mwc", "Marsaglia", "mwc.dat", standard),
        row<MultiplicativeCongruential<1>>("mcg", "MCG", "mcg.dat", standard),
        row<MersenneTwister>("mt", "Mersenne-Twister", "mt.dat", standard),
        row<Tarvix16>("tarvix16", "tarvix16", "tarvix16.dat", standard, hardwareRandom),
        row<Tarvix32>("tarvix32", "tarvix32", "tarvix32.dat", standard, hardwareRandom),
        row<Tarvix64>("tarvix64", "tarvix64", "tarvix64.dat", standard, hardwareRandom),
        row<SystemRandom>("getrandom", "getrandom", "getrandom.dat", added),
#if TARVIX_CIPHER_GENERATORS
        row<ChaCha20>("chacha20", "ChaCha20", "chacha20.dat", added),
        row<Aes128Ctr>("aes128ctr", "AES-128-CTR", "aes128ctr.dat", added),
#endif
        row<Xoshiro256StarStar>("xoshiro256", "xoshiro256**", "xoshiro256.dat", added),
        row<Pcg64>("pcg64", "PCG64", "pcg64.dat", added),
        row<TarvixSeed16>("tarvixseed16", "tarvixseed16", "tarvixseed16.dat", added, hardwareSeed),
        row<TarvixSeed32>("tarvixseed32", "tarvixseed32", "tarvixseed32.dat", added, hardwareSeed),
        row<TarvixSeed64>("tarvixseed64", "tarvixseed64", "tarvixseed64.dat", added, hardwareSeed),
});

bool instructionUsable(Instruction instruction, const RunConditions& conditions) {
    switch (instruction) {
        case Instruction::hardwareRandom:
            return conditions.hardwareRandomUsable;
        case Instruction::hardwareSeed:
            return conditions.hardwareSeedUsable;
        case Instruction::none:
            break;
    }
    // A run that needs no special instruction can take place on any processor.
    return true;
}

bool selected(const RunRow& row, const RunConditions& conditions) {
    if (conditions.selection) {
        // A selection overrides the groups: a named row of the added group runs without
        // moreGenerators, and a selection that is present but empty selects nothing. The
        // comparison is by address, so a copy of a row would not be found.
        return std::ranges::find(*conditions.selection, &row) != conditions.selection->end();
    }
    return row.group == RunGroup::standard || conditions.moreGenerators;
}

bool takesPlace(const RunRow& row, const RunConditions& conditions) {
    return selected(row, conditions) && instructionUsable(row.instruction, conditions);
}

bool sameNameInAnyCase(std::string_view name, std::string_view candidate) {
    return std::ranges::equal(name, candidate, [](char a, char b) {
        // std::tolower is undefined for negative values other than EOF, which a plain char above
        // 0x7F can be; hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

RunResult RunRow::run(std::int32_t threadCount, const RunSettings& settings) const {
    // The lambda's third argument picks the overload that takes an open file, so this does not
    // call itself; no observer is passed.
    return runOnItsOwn(fileName, settings, [&](platform::OutputFile* file) {
        return run(threadCount, settings, file);
    });
}

std::span<const RunRow> runTable() {
    return table;
}

RunConditions conditionsOnThisProcessor(generators::VendorCheck check, bool moreGenerators) {
    RunConditions conditions;
    conditions.hardwareRandomUsable = generators::hardwareRngUsable(check);
    // The vendor rule is asked here separately, because hardwareSeedReported takes no `check`; for
    // the random-number instruction hardwareRngUsable receives it.
    conditions.hardwareSeedUsable =
        generators::vendorTrusted(check) && generators::hardwareSeedReported();
    conditions.moreGenerators = moreGenerators;
    return conditions;
}

const RunRow* rowNamed(std::string_view name) {
    const auto found = std::ranges::find_if(
        table, [name](const RunRow& row) { return sameNameInAnyCase(name, row.name); });
    // The address of the row inside the table, not of a copy, as `selected` needs it.
    return found != table.end() ? &*found : nullptr;
}

std::string runNames() {
    std::string names;
    for (const RunRow& row : table) {
        // The separator goes before each name but the first, so none trails at the end.
        names += names.empty() ? "" : ", ";
        names += row.name;
    }
    return names;
}

std::vector<const RunRow*> selectedRunsLeftOut(const RunConditions& conditions) {
    std::vector<const RunRow*> leftOut;
    if (conditions.selection) {
        for (const RunRow& candidate : table) {
            // For a selected row, takesPlace can fail just because of the instruction. A named
            // tarvixseed32 is listed here when hardwareSeedUsable is false; a named mwc never is.
            if (selected(candidate, conditions) && !takesPlace(candidate, conditions)) {
                leftOut.push_back(&candidate);
            }
        }
    }
    return leftOut;
}

// Unlike instructionUsable this takes no conditions, so a row can be reported here and still be
// left out.
bool instructionReported(Instruction instruction) {
    switch (instruction) {
        case Instruction::hardwareRandom:
            return generators::hardwareRngReported();
        case Instruction::hardwareSeed:
            return generators::hardwareSeedReported();
        case Instruction::none:
            break;
    }
    return true;
}

std::vector<const RunRow*> runsTakingPlace(const RunConditions& conditions) {
    std::vector<const RunRow*> runs;
    for (const RunRow& candidate : table) {
        if (takesPlace(candidate, conditions)) {
            runs.push_back(&candidate);
        }
    }
    return runs;
}

}  // namespace tarvix
