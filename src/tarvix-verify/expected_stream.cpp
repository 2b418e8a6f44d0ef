#include "tarvix-verify/expected_stream.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "generators/bulk_fill.h"
#include "generators/catalogue.h"
#include "generators/loaded_generator.h"
#include "generators/recorded_state.h"
#include "tarvix/common/byte_counts.h"

namespace verify {
namespace {

// G is made from `made`: nothing for a class of the catalogue, which seeds itself, the library
// and a seed for a generator of the user's own; the state then replaces the seed's.
template <generators::ShowsItsState G>
class Regenerated final : public ExpectedStream {
  public:
    using Value = typename G::ValueType;
    // Values drawn at a time where they are not drawn into the bytes read: a MByte.
    static constexpr std::size_t batch =
        static_cast<std::size_t>(tarvix::bytesPerMByte) / sizeof(Value);

    template <typename... Made>
    explicit Regenerated(std::span<const std::uint64_t> state, const Made&... made)
        : generator_(made...) {
        if (!generator_.restoreStateWords(state)) {
            throw StateError("kein Zustand des Generators");
        }
    }

    void skip(generators::Steps values, std::atomic<std::uint64_t>* drawn) {
        if constexpr (generators::JumpsAhead<G>) {
            generators::jumpAhead(generator_, values);
        } else {
            std::vector<Value> discarded(batch);
            for (generators::Steps left = values; left > 0;) {
                const auto count = static_cast<std::size_t>(
                    std::min<generators::Steps>(left, generators::Steps{batch}));
                fill(discarded.data(), count);
                left -= count;
                if (drawn != nullptr) {
                    *drawn += count * sizeof(Value);
                }
            }
        }
    }

    void read(std::span<std::uint8_t> bytes) override {
        takePending(bytes);
        const std::size_t whole = bytes.size() / sizeof(Value);
        if (whole > 0) {
            auto* values = bytes.data();
            if (reinterpret_cast<std::uintptr_t>(values) % alignof(Value) == 0) {
                fill(reinterpret_cast<Value*>(values), whole);
            } else {
                // Bytes behind an earlier file of an odd size: through a batch.
                std::vector<Value> made(std::min(whole, batch));
                for (std::size_t done = 0; done < whole;) {
                    const std::size_t count = std::min(whole - done, made.size());
                    fill(made.data(), count);
                    std::memcpy(values + done * sizeof(Value), made.data(), count * sizeof(Value));
                    done += count;
                }
            }
            bytes = bytes.subspan(whole * sizeof(Value));
        }
        if (!bytes.empty()) {
            Value value;
            fill(&value, 1);
            std::memcpy(pending_.data(), &value, sizeof value);
            pendingFrom_ = 0;
            takePending(bytes);
        }
    }

  private:
    // The rest of a value that the last read cut through.
    void takePending(std::span<std::uint8_t>& bytes) {
        const std::size_t taken = std::min(bytes.size(), sizeof(Value) - pendingFrom_);
        std::memcpy(bytes.data(), pending_.data() + pendingFrom_, taken);
        pendingFrom_ += taken;
        bytes = bytes.subspan(taken);
    }

    // The values as the worker's fill pass made them; this generator lives on the heap.
    void fill(Value* values, std::size_t count) {
        generators::fillValuesFromKept(generator_, values, static_cast<std::int64_t>(count));
    }

    G generator_;
    std::array<std::uint8_t, sizeof(Value)> pending_{};
    std::size_t pendingFrom_ = sizeof(Value);
};

struct StreamMaker {
    std::string_view runName;
    bool jumps = false;
    std::unique_ptr<ExpectedStream> (*make)(std::span<const std::uint64_t> state,
                                            generators::Steps skippedValues,
                                            std::atomic<std::uint64_t>* drawn) = nullptr;
    double (*rate)(std::span<const std::uint64_t> state) = nullptr;
};

template <typename G, typename... Made>
std::unique_ptr<ExpectedStream> made(std::span<const std::uint64_t> state,
                                     generators::Steps skippedValues,
                                     std::atomic<std::uint64_t>* drawn, const Made&... madeFrom) {
    auto stream = std::make_unique<Regenerated<G>>(state, madeFrom...);
    stream->skip(skippedValues, drawn);
    return stream;
}

// The faster of two stretches of 16 MiB: the first pays for the memory the drawing takes and for
// the processor's warming up, which made it half as fast as the drawing goes on.
template <typename G, typename... Made>
double rateOf(std::span<const std::uint64_t> state, const Made&... made) {
    constexpr std::size_t bytes = 16 * tarvix::bytesPerMByte;
    Regenerated<G> stream(state, made...);
    double fastest = 0;
    for (int stretch = 0; stretch < 2; ++stretch) {
        const auto start = std::chrono::steady_clock::now();
        stream.skip(bytes / sizeof(typename G::ValueType), nullptr);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        fastest = std::max(fastest, bytes / std::max(took.count(), 1e-9));
    }
    return fastest;
}

// The maker of G's streams; none for a generator whose state stays unrecorded, of which
// tarvix-verify holds no code.
template <typename G>
constexpr StreamMaker makerOf(std::string_view runName) {
    if constexpr (generators::RecordsItsState<G>) {
        return {runName, generators::JumpsAhead<G>, &made<G>, &rateOf<G>};
    } else {
        return {runName};
    }
}

constexpr auto streamMakers = generators::describeCatalogue(
    []<typename G>(const generators::Listed<G>& listed) { return makerOf<G>(listed.entry.name); });

const StreamMaker& makerFor(const generators::CatalogueEntry& generator) {
    const auto maker = std::ranges::find(streamMakers, generator.name, &StreamMaker::runName);
    if (maker == streamMakers.end() || maker->make == nullptr) {
        throw StateError("kein Generator mit aufgezeichnetem Zustand");
    }
    return *maker;
}

// The seed that a library's generator is made from before it takes the recorded state: any
// seed gives a working generator.
constexpr std::uint64_t librarySeed = 1;

// `use` called with the generator class of the generator of the user's own `generator`, one
// that records its state.
template <typename Use>
auto withLibraryStream(const generators::CatalogueEntry& generator, const Use& use) {
    if (!generator.recordsItsState()) {
        throw StateError("kein Generator mit aufgezeichnetem Zustand");
    }
    return generators::withLoadedGeneratorOf(*generator.library, use);
}

}  // namespace

bool jumpsAhead(const generators::CatalogueEntry& generator) {
    return generator.library == nullptr && makerFor(generator).jumps;
}

std::unique_ptr<ExpectedStream> expectedStream(const generators::CatalogueEntry& generator,
                                               std::span<const std::uint64_t> state,
                                               generators::Steps skippedValues,
                                               std::atomic<std::uint64_t>* drawn) {
    if (generator.library != nullptr) {
        return withLibraryStream(generator, [&]<typename G>() {
            return made<G>(state, skippedValues, drawn, *generator.library, librarySeed);
        });
    }
    return makerFor(generator).make(state, skippedValues, drawn);
}

double drawingRate(const generators::CatalogueEntry& generator,
                   std::span<const std::uint64_t> state) {
    if (generator.library != nullptr) {
        return withLibraryStream(generator, [&]<typename G>() {
            return rateOf<G>(state, *generator.library, librarySeed);
        });
    }
    return makerFor(generator).rate(state);
}

}  // namespace verify
