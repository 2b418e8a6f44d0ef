// The runs of tarvix as the tests expect them: every run's label and file, and when it takes
// place, written down here independently of the program's own table, so that a row that the
// program gains, loses or moves shows as a difference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/this_processor.h"

#ifndef TARVIX_CIPHER_GENERATORS
#error "the expected runs depend on TARVIX_CIPHER_GENERATORS: link tarvix_more_generators"
#endif

namespace testsupport {

enum class TakesPlace {
    always,
    // Where the hardware random-number instruction may be used.
    withHardwareInstruction,
    // With --more-generators.
    withMoreGenerators,
    // With --more-generators, where the seed instruction may be used.
    withMoreGeneratorsAndSeedInstruction,
};

struct ExpectedRun {
    // What --generators calls it.
    std::string name;
    std::string label;
    std::string fileName;  // empty: the run writes no file
    TakesPlace when;
    // One of the stream ciphers, which only builds with libsodium and OpenSSL take.
    bool cipher = false;
};

inline std::vector<ExpectedRun> allExpectedRuns() {
    using enum TakesPlace;
    std::vector<ExpectedRun> runs{
        {"dummy", "Dummy Byte", "", always},
        {"mwc", "Marsaglia", "mwc.dat", always},
        {"mcg", "MCG", "mcg.dat", always},
        {"mt", "Mersenne-Twister", "mt.dat", always},
        {"tarvix16", "tarvix16", "tarvix16.dat", withHardwareInstruction},
        {"tarvix32", "tarvix32", "tarvix32.dat", withHardwareInstruction},
        {"tarvix64", "tarvix64", "tarvix64.dat", withHardwareInstruction},
        {"getrandom", "getrandom", "getrandom.dat", withMoreGenerators},
        {"chacha20", "ChaCha20", "chacha20.dat", withMoreGenerators, true},
        {"aes128ctr", "AES-128-CTR", "aes128ctr.dat", withMoreGenerators, true},
        {"xoshiro256", "xoshiro256**", "xoshiro256.dat", withMoreGenerators},
        {"pcg64", "PCG64", "pcg64.dat", withMoreGenerators},
        {"tarvixseed16", "tarvixseed16", "tarvixseed16.dat", withMoreGeneratorsAndSeedInstruction},
        {"tarvixseed32", "tarvixseed32", "tarvixseed32.dat", withMoreGeneratorsAndSeedInstruction},
        {"tarvixseed64", "tarvixseed64", "tarvixseed64.dat", withMoreGeneratorsAndSeedInstruction},
    };
    return runs;
}

// What a call, its processor and the program's build decide.
struct RunCircumstances {
    bool hardwareInstruction = false;
    bool seedInstruction = false;
    bool moreGenerators = false;
    // The Windows programs, and Linux builds without libsodium or OpenSSL, have no cipher runs.
    bool cipherRuns = TARVIX_CIPHER_GENERATORS;
    // The names that --generators gives; none: the option is not given.
    std::optional<std::vector<std::string>> selection;
};

// Whether the call asks for the run: --generators names it, or without that option it belongs to
// every call or comes with --more-generators.
inline bool asked(const ExpectedRun& run, const RunCircumstances& circumstances) {
    if (circumstances.selection) {
        return std::find(circumstances.selection->begin(), circumstances.selection->end(),
                         run.name) != circumstances.selection->end();
    }
    const bool added = run.when == TakesPlace::withMoreGenerators ||
                       run.when == TakesPlace::withMoreGeneratorsAndSeedInstruction;
    return !added || circumstances.moreGenerators;
}

// Whether the processor may run it.
inline bool instructionAllows(const ExpectedRun& run, const RunCircumstances& circumstances) {
    switch (run.when) {
        case TakesPlace::withHardwareInstruction:
            return circumstances.hardwareInstruction;
        case TakesPlace::withMoreGeneratorsAndSeedInstruction:
            return circumstances.seedInstruction;
        case TakesPlace::always:
        case TakesPlace::withMoreGenerators:
            break;
    }
    return true;
}

inline bool takesPlace(const ExpectedRun& run, const RunCircumstances& circumstances) {
    return (!run.cipher || circumstances.cipherRuns) && asked(run, circumstances) &&
           instructionAllows(run, circumstances);
}

// The runs of one thread count under `circumstances`, in order.
inline std::vector<ExpectedRun> expectedRuns(const RunCircumstances& circumstances) {
    std::vector<ExpectedRun> runs;
    for (const ExpectedRun& run : allExpectedRuns()) {
        if (takesPlace(run, circumstances)) {
            runs.push_back(run);
        }
    }
    return runs;
}

// The runs that --more-generators adds, under `circumstances`, in order.
inline std::vector<ExpectedRun> expectedAddedRuns(RunCircumstances circumstances) {
    circumstances.moreGenerators = true;
    std::vector<ExpectedRun> runs;
    for (const ExpectedRun& run : expectedRuns(circumstances)) {
        if (run.when == TakesPlace::withMoreGenerators ||
            run.when == TakesPlace::withMoreGeneratorsAndSeedInstruction) {
            runs.push_back(run);
        }
    }
    return runs;
}

// The circumstances of a call on this machine: by default only Intel's processors may use the
// instructions; --skip-vendor-check lets every processor use what it reports.
inline RunCircumstances onThisMachine(bool vendorCheckSkipped, bool moreGenerators) {
    const bool vendorTrusted = vendorCheckSkipped || processorIsIntel();
    RunCircumstances circumstances;
    circumstances.hardwareInstruction = vendorTrusted && processorReportsHardwareRandom();
    circumstances.seedInstruction = vendorTrusted && processorReportsHardwareSeed();
    circumstances.moreGenerators = moreGenerators;
    return circumstances;
}

}  // namespace testsupport
