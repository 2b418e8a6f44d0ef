// What every program knows of one generator of the catalogue (generators/catalogue.h) without
// its class: its run's names, its file, when the run takes place, and what a result file records
// of its state. Light, so that the tables built on the catalogue can hand entries around. A
// generator of the user's own has an entry of the same kind, which its library holds
// (generators/generator_library.h).
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>

namespace generators {

class GeneratorLibrary;

// The runs of every call, and those that --more-generators adds after them.
enum class RunGroup { standard, added };

// The instruction beyond the baseline that a generator executes: its run takes place only on a
// processor where the program may use it.
enum class Instruction { none, hardwareRandom, hardwareSeed };

struct CatalogueEntry {
    // What --generators calls the run: its file's name without ".dat", "dummy" for the run
    // without a file. Also the run's name in the result files.
    std::string_view name{};
    // What the console and the result files show.
    std::string_view label{};
    // Empty: the run writes no file, whatever the settings say.
    std::string_view fileName{};
    RunGroup group = RunGroup::standard;
    Instruction instruction = Instruction::none;
    // The bytes of one value, in which the run's file is written.
    std::size_t valueBytes = 1;
    // The words of the state that the generator records before a worker's first pass
    // (generators/recorded_state.h); 0 for a generator whose state stays unrecorded.
    std::size_t recordedStateWords = 0;
    // Why this build holds no code of the generator ("ohne libsodium gebaut"); empty where it
    // does. An entry that is not built stays in the catalogue, so that its name stays known.
    std::string_view notBuiltReason{};
    // The library that a generator of the user's own was loaded from; null for the catalogue's.
    const GeneratorLibrary* library = nullptr;

    bool built() const { return notBuiltReason.empty(); }
    bool recordsItsState() const { return recordedStateWords > 0; }
};

// Whether two names of runs are one run's: --generators takes them in any case, and on Windows
// their files' names are one file's in any case.
inline bool sameNameInAnyCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace generators
