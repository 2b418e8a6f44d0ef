// A generator of the user's own as a generator of the program: one of the generators that a
// library makes (generators/generator_library.h), with values of T, which is the library's
// width. tarvix's workers measure it as they measure the catalogue's classes, through the same
// fill (generators::fillValuesFrom); tarvix-verify makes its streams anew from its recorded
// states.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "generators/abstract_random_number_generator.h"
#include "generators/generator_failure.h"
#include "generators/generator_library.h"
#include "generators/seed.h"

namespace generators {

// A library's generator that cannot deliver fails as a source of the catalogue's does: its
// worker ends with the line, and the run with it, after every worker has ended.
template <GeneratorValue T>
class LoadedGenerator final : public AbstractRandomNumberGenerator<T> {
  public:
    // A worker's generator, seeded as every other from the seed source, with all 64 bits.
    explicit LoadedGenerator(const GeneratorLibrary& library)
        : LoadedGenerator(library, getWideSeed()) {}

    LoadedGenerator(const GeneratorLibrary& library, std::uint64_t seed)
        : library_(&library), instance_(madeBy(library, seed)) {}

    // One value is one fill of one value: the library has no other way to give it.
    T next() override {
        T value;
        fillValues(&value, 1);
        return value;
    }

    void fillValues(T* values, std::int64_t count) {
        if (count > 0 && !instance_.fill(values, static_cast<std::size_t>(count))) {
            failGeneratorSource(library_->generatorDescription());
        }
    }

    // The recorded state, empty for a library that records none.
    std::vector<std::uint64_t> stateWords() const {
        if (!library_->entry().recordsItsState()) {
            return {};
        }
        std::optional<std::vector<std::uint64_t>> words = instance_.stateWords();
        if (!words) {
            throw GeneratorSourceFailure("FEHLER: " + library_->generatorDescription() +
                                         " gibt seinen Zustand nicht an.");
        }
        return *std::move(words);
    }

    [[nodiscard]] bool restoreStateWords(std::span<const std::uint64_t> words) {
        return instance_.restoreStateWords(words);
    }

  private:
    static GeneratorInstance madeBy(const GeneratorLibrary& library, std::uint64_t seed) {
        std::optional<GeneratorInstance> made = GeneratorInstance::make(library, seed);
        if (!made) {
            failGeneratorSource(library.generatorDescription());
        }
        return *std::move(made);
    }

    const GeneratorLibrary* library_;
    GeneratorInstance instance_;
};

// `use` called with the LoadedGenerator class of `library`'s width, as
// use.template operator()<LoadedGenerator<T>>(): the one place where a library's width becomes
// a value type.
template <typename Use>
decltype(auto) withLoadedGeneratorOf(const GeneratorLibrary& library, Use&& use) {
    switch (library.entry().valueBytes) {
        case 1:
            return use.template operator()<LoadedGenerator<std::uint8_t>>();
        case 2:
            return use.template operator()<LoadedGenerator<std::uint16_t>>();
        case 4:
            return use.template operator()<LoadedGenerator<std::uint32_t>>();
        default:  // 8: a library of any other width is refused when it is loaded
            return use.template operator()<LoadedGenerator<std::uint64_t>>();
    }
}

}  // namespace generators
