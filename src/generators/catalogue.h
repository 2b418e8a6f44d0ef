// The catalogue of generators: every generator class of the programs, in run order, with its
// entry (generators/catalogue_entry.h). It is the one list of the generators. tarvix's run table,
// and tarvix-verify's known runs and streams made anew, are built by walking it; tarvix-plot
// learns what it needs from the result files, whose entries name their runs.
//
// A class whose code this build lacks keeps its entry, marked as not built with the reason, so
// that every program knows its name; no program may make one (BuiltIn). Walking the catalogue
// makes nothing of a class but what the walker asks for, so a program links the code of the
// generators it makes and no other: tarvix-verify, which makes only the generators that record
// their state, links neither the cipher libraries nor the system's source.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "generators/aes128_ctr.h"
#include "generators/catalogue_entry.h"
#include "generators/chacha20.h"
#include "generators/dummy_byte_generator.h"
#include "generators/hardware_generators.h"
#include "generators/hardware_seed_generators.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/pcg64.h"
#include "generators/recorded_state.h"
#include "generators/system_random.h"
#include "generators/xoshiro256.h"

#ifndef TARVIX_CIPHER_GENERATORS
#error "the catalogue depends on TARVIX_CIPHER_GENERATORS: link tarvix_catalogue"
#endif

namespace generators {

// Why the build holds no code of generator class G; empty for every class it has. The cipher
// generators are built on libraries that not every tool chain has (Debian has neither for
// mingw-w64).
template <typename G>
inline constexpr std::string_view notBuiltReason{};
#if !TARVIX_CIPHER_GENERATORS
template <>
inline constexpr std::string_view notBuiltReason<ChaCha20> = "ohne libsodium gebaut";
template <>
inline constexpr std::string_view notBuiltReason<Aes128Ctr> = "ohne OpenSSL gebaut";
#endif

// Whether a program may make a G: only then is its code in the build.
template <typename G>
concept BuiltIn = notBuiltReason<G>
.empty();

// An entry together with its class, as the catalogue hands it to a program's table.
template <typename G>
struct Listed {
    using Generator = G;
    CatalogueEntry entry;
};

// The entry of class G: what the class says of itself (its value size, its recorded state,
// whether it is built) beside the names and conditions given.
template <typename G>
constexpr Listed<G> listed(std::string_view name, std::string_view label, std::string_view fileName,
                           RunGroup group, Instruction instruction = Instruction::none) {
    std::size_t recordedStateWords = 0;
    if constexpr (RecordsItsState<G>) {
        recordedStateWords = G::stateWordCount;
    }
    return {{name, label, fileName, group, instruction, sizeof(typename G::ValueType),
             recordedStateWords, notBuiltReason<G>}};
}

// Hands every generator, in run order, to `describe` as its Listed<G>, and returns what
// `describe` made of each, of one type for all of them: a program's table over the catalogue.
template <typename Describe>
constexpr auto describeCatalogue(Describe describe) {
    using enum RunGroup;
    using enum Instruction;
    return std::array{
        describe(listed<DummyByteGenerator>("dummy", "Dummy Byte", {}, standard)),
        describe(listed<MultiplyWithCarry>("mwc", "Marsaglia", "mwc.dat", standard)),
        describe(listed<MultiplicativeCongruential<1>>("mcg", "MCG", "mcg.dat", standard)),
        describe(listed<MersenneTwister>("mt", "Mersenne-Twister", "mt.dat", standard)),
        describe(
            listed<Tarvix16>("tarvix16", "tarvix16", "tarvix16.dat", standard, hardwareRandom)),
        describe(
            listed<Tarvix32>("tarvix32", "tarvix32", "tarvix32.dat", standard, hardwareRandom)),
        describe(
            listed<Tarvix64>("tarvix64", "tarvix64", "tarvix64.dat", standard, hardwareRandom)),
        describe(listed<SystemRandom>("getrandom", "getrandom", "getrandom.dat", added)),
        describe(listed<ChaCha20>("chacha20", "ChaCha20", "chacha20.dat", added)),
        describe(listed<Aes128Ctr>("aes128ctr", "AES-128-CTR", "aes128ctr.dat", added)),
        describe(listed<Xoshiro256StarStar>("xoshiro256", "xoshiro256**", "xoshiro256.dat", added)),
        describe(listed<Pcg64>("pcg64", "PCG64", "pcg64.dat", added)),
        describe(listed<TarvixSeed16>("tarvixseed16", "tarvixseed16", "tarvixseed16.dat", added,
                                      hardwareSeed)),
        describe(listed<TarvixSeed32>("tarvixseed32", "tarvixseed32", "tarvixseed32.dat", added,
                                      hardwareSeed)),
        describe(listed<TarvixSeed64>("tarvixseed64", "tarvixseed64", "tarvixseed64.dat", added,
                                      hardwareSeed)),
    };
}

// The entries alone, in run order.
inline constexpr auto catalogue =
    describeCatalogue([](const auto& listed) { return listed.entry; });

// The entry of the run that `name` names, in any case ("MT" names mt), as every program takes a
// run's name from its user; null for a name that no run has. A run that the build does not hold
// has its name too.
inline const CatalogueEntry* entryNamed(std::string_view name) {
    const auto found = std::ranges::find_if(catalogue, [name](const CatalogueEntry& entry) {
        return sameNameInAnyCase(name, entry.name);
    });
    return found != catalogue.end() ? &*found : nullptr;
}

}  // namespace generators
