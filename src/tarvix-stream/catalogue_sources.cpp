/*
 * Turns a catalogue entry into a byte source by looking its run name up in a table built at
 * compile time, whose rows pair a name with a function that constructs the source for one
 * generator type. The class template behind it owns the generator, and its compile-time branches
 * choose how to restore a state, report it and fill. A given state is restored in the constructor,
 * so a source that is handed out already stands where its stream starts.
 */
#include "tarvix-stream/catalogue_sources.h"

#include <algorithm>
#include <concepts>

#include "generators/bulk_fill.h"
#include "generators/catalogue.h"
#include "generators/recorded_state.h"

namespace stream {
namespace {

using Make = std::unique_ptr<ByteSource> (*)(std::optional<std::span<const std::uint64_t>> state);

template <typename G>
using Values = typename G::ValueType;

// The fill of tarvix's workers, with the fill of the hardware generators compiled for their
// instruction and every call inlined into it, as their workers' routine is
// (tarvix/bench/generator_thread.h): a function not compiled for the instruction cannot inline
// one that is, and would call get once per value.
template <typename G>
void fillFrom(G& generator, Values<G>* values, std::int64_t count) {
    generators::fillValuesFromKept(generator, values, count);
}

template <typename G>
TARVIX_HARDWARE_RANDOM_TARGET __attribute__((flatten)) void fillWithInstruction(
    G& generator, Values<G>* values, std::int64_t count) {
    generators::fillValuesFromKept(generator, values, count);
}

template <typename G>
class CatalogueSource final : public ByteSource {
  public:
    // generator_ is already constructed when this body runs, so the restored words replace its own
    // start; without a state it keeps that start.
    explicit CatalogueSource(std::optional<std::span<const std::uint64_t>> state) {
        if (!state) {
            return;
        }
        if constexpr (generators::RecordsItsState<G>) {
            if (!generator_.restoreStateWords(*state)) {
                throw StateRefused("kein Zustand des Generators");
            }
        } else {
            throw StateRefused("der Generator zeichnet keinen Zustand auf");
        }
    }

    std::size_t valueBytes() const override { return sizeof(Values<G>); }

    StartState startState() const override {
        if constexpr (generators::RecordsItsState<G>) {
            return {StartState::Kind::recorded, generator_.stateWords()};
        } else if constexpr (std::same_as<G, generators::DummyByteGenerator>) {
            return {StartState::Kind::constant, {}};
        } else {
            return {StartState::Kind::unrecorded, {}};
        }
    }

    void fill(std::span<std::uint8_t> bytes) override {
        auto* values = reinterpret_cast<Values<G>*>(bytes.data());
        // The division drops a remainder: with 8-byte values, 20 bytes give a count of 2 and the
        // last 4 bytes are not asked for. writeStream therefore rounds its spans up to whole
        // values.
        const auto count = static_cast<std::int64_t>(bytes.size() / sizeof(Values<G>));
        if constexpr (generators::executesHardwareInstruction<G>) {
            fillWithInstruction(generator_, values, count);
        } else {
            fillFrom(generator_, values, count);
        }
    }

  private:
    G generator_;
};

template <typename G>
std::unique_ptr<ByteSource> made(std::optional<std::span<const std::uint64_t>> state) {
    return std::make_unique<CatalogueSource<G>>(state);
}

struct SourceMaker {
    std::string_view runName;
    // Null marks an entry whose class the build does not hold; catalogueSource tests for it before
    // the call.
    Make make = nullptr;
};

// The maker of G's sources; none for a class that the build does not hold.
template <typename G>
constexpr SourceMaker makerOf(std::string_view runName) {
    // made<G> is named in this branch alone, so CatalogueSource<G> is not instantiated for a class
    // outside the build.
    if constexpr (generators::BuiltIn<G>) {
        return {runName, &made<G>};
    } else {
        return {runName};
    }
}

constexpr auto sourceMakers = generators::describeCatalogue(
    []<typename G>(const generators::Listed<G>& listed) { return makerOf<G>(listed.entry.name); });

}  // namespace

std::unique_ptr<ByteSource> catalogueSource(const generators::CatalogueEntry& generator,
                                            std::optional<std::span<const std::uint64_t>> state) {
    // Matched by the text of the run name, not by the entry's address, so a copy of an entry finds
    // its maker too.
    const auto maker = std::ranges::find(sourceMakers, generator.name, &SourceMaker::runName);
    if (maker == sourceMakers.end() || maker->make == nullptr) {
        throw std::logic_error("no source for a generator that the build does not hold");
    }
    return maker->make(state);
}

}  // namespace stream
