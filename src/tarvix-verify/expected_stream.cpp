#include "tarvix-verify/expected_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "generators/bulk_fill.h"
#include "generators/mersenne_twister.h"
#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/pcg64.h"
#include "generators/recorded_state.h"
#include "generators/xoshiro256.h"

namespace verify {
namespace {

template <generators::RecordsItsState G>
class Regenerated final : public ExpectedStream {
  public:
    using Value = typename G::ValueType;
    // Values made at a time: a MiB.
    static constexpr std::size_t batch = (std::size_t{1} << 20) / sizeof(Value);

    Regenerated(std::span<const std::uint64_t> state, std::uint64_t skippedBytes) {
        if (!generator_.restoreStateWords(state)) {
            throw StateError("kein Zustand des Generators");
        }
        std::vector<Value> discarded(batch);
        for (std::uint64_t left = skippedBytes / sizeof(Value); left > 0;) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, batch));
            fill(discarded.data(), count);
            left -= count;
        }
    }

    void read(std::span<std::uint8_t> bytes) override {
        // The batch is made when it is first read, so that a stream waiting for its turn holds
        // only its generator.
        values_.resize(batch);
        while (!bytes.empty()) {
            if (unread_ == 0) {
                fill(values_.data(), batch);
                unread_ = batch * sizeof(Value);
            }
            const std::size_t taken = std::min(bytes.size(), unread_);
            const auto* made = reinterpret_cast<const std::uint8_t*>(values_.data());
            std::memcpy(bytes.data(), made + batch * sizeof(Value) - unread_, taken);
            unread_ -= taken;
            bytes = bytes.subspan(taken);
        }
    }

  private:
    // The values as the worker's fill pass made them, from a copy of the generator on the stack:
    // this one lives on the heap, where one get per value would store and load its state for
    // every value.
    void fill(Value* values, std::size_t count) {
        G drawing = generator_;
        generators::fillValuesFrom(drawing, values, static_cast<std::int64_t>(count));
        generator_ = drawing;
    }

    G generator_;
    std::vector<Value> values_;
    std::size_t unread_ = 0;
};

template <typename G>
std::unique_ptr<ExpectedStream> made(std::span<const std::uint64_t> state,
                                     std::uint64_t skippedBytes) {
    return std::make_unique<Regenerated<G>>(state, skippedBytes);
}

}  // namespace

std::size_t valueBytes(Generator generator) {
    switch (generator) {
        case Generator::multiplyWithCarry:
            return sizeof(generators::MultiplyWithCarry::ValueType);
        case Generator::congruential:
            return sizeof(generators::MultiplicativeCongruential<1>::ValueType);
        case Generator::mersenneTwister:
            return sizeof(generators::MersenneTwister::ValueType);
        case Generator::xoshiro256:
            return sizeof(generators::Xoshiro256StarStar::ValueType);
        case Generator::pcg64:
            return sizeof(generators::Pcg64::ValueType);
    }
    return 1;
}

std::unique_ptr<ExpectedStream> expectedStream(Generator generator,
                                               std::span<const std::uint64_t> state,
                                               std::uint64_t skippedBytes) {
    switch (generator) {
        case Generator::multiplyWithCarry:
            return made<generators::MultiplyWithCarry>(state, skippedBytes);
        case Generator::congruential:
            return made<generators::MultiplicativeCongruential<1>>(state, skippedBytes);
        case Generator::mersenneTwister:
            return made<generators::MersenneTwister>(state, skippedBytes);
        case Generator::xoshiro256:
            return made<generators::Xoshiro256StarStar>(state, skippedBytes);
        case Generator::pcg64:
            return made<generators::Pcg64>(state, skippedBytes);
    }
    throw StateError("unbekannter Generator");
}

}  // namespace verify
