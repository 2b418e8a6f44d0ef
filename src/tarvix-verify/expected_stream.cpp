#include "tarvix-verify/expected_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "generators/bulk_fill.h"
#include "generators/catalogue.h"
#include "generators/recorded_state.h"
#include "tarvix/common/byte_counts.h"

namespace verify {
namespace {

template <generators::RecordsItsState G>
class Regenerated final : public ExpectedStream {
  public:
    using Value = typename G::ValueType;
    // Values made at a time: a MByte.
    static constexpr std::size_t batch =
        static_cast<std::size_t>(tarvix::bytesPerMByte) / sizeof(Value);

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

using MakeStream = std::unique_ptr<ExpectedStream> (*)(std::span<const std::uint64_t> state,
                                                       std::uint64_t skippedBytes);

template <typename G>
std::unique_ptr<ExpectedStream> made(std::span<const std::uint64_t> state,
                                     std::uint64_t skippedBytes) {
    return std::make_unique<Regenerated<G>>(state, skippedBytes);
}

// The maker of G's streams; none for a generator whose state stays unrecorded, of which
// tarvix-verify holds no code.
template <typename G>
constexpr MakeStream makerOf() {
    if constexpr (generators::RecordsItsState<G>) {
        return &made<G>;
    } else {
        return nullptr;
    }
}

struct StreamMaker {
    std::string_view runName;
    MakeStream make;
};

constexpr auto streamMakers =
    generators::describeCatalogue([]<typename G>(const generators::Listed<G>& listed) {
        return StreamMaker{listed.entry.name, makerOf<G>()};
    });

}  // namespace

std::unique_ptr<ExpectedStream> expectedStream(const generators::CatalogueEntry& generator,
                                               std::span<const std::uint64_t> state,
                                               std::uint64_t skippedBytes) {
    const auto maker = std::ranges::find(streamMakers, generator.name, &StreamMaker::runName);
    if (maker == streamMakers.end() || maker->make == nullptr) {
        throw StateError("kein Generator mit aufgezeichnetem Zustand");
    }
    return maker->make(state, skippedBytes);
}

}  // namespace verify
