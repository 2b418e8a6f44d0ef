/*
 * Wraps the generator of a loaded library as a byte source, for whichever generator class
 * withLoadedGeneratorOf calls the lambda with. Whether states are recorded depends on the library
 * and not on the class, so it is asked at run time, where the catalogue's sources settle it while
 * compiling.
 */
#include "tarvix-stream/library_source.h"

#include "generators/bulk_fill.h"
#include "generators/loaded_generator.h"
#include "tarvix-stream/catalogue_sources.h"

namespace stream {
namespace {

template <typename G>
class LibrarySource final : public ByteSource {
  public:
    using Value = typename G::ValueType;

    LibrarySource(const generators::GeneratorLibrary& library,
                  std::optional<std::span<const std::uint64_t>> state)
        : generator_(library), recorded_(library.entry().recordsItsState()) {
        if (!state) {
            return;
        }
        // Tested before the restore, so that a library without states is refused for that reason
        // and not for the words given.
        if (!recorded_) {
            throw StateRefused("der Generator zeichnet keinen Zustand auf");
        }
        if (!generator_.restoreStateWords(*state)) {
            throw StateRefused("kein Zustand des Generators");
        }
    }

    std::size_t valueBytes() const override { return sizeof(Value); }

    StartState startState() const override {
        // stateWords is asked only of a library that records its state.
        if (!recorded_) {
            return {StartState::Kind::unrecorded, {}};
        }
        return {StartState::Kind::recorded, generator_.stateWords()};
    }

    void fill(std::span<std::uint8_t> bytes) override {
        generators::fillValuesFromKept(generator_, reinterpret_cast<Value*>(bytes.data()),
                                       static_cast<std::int64_t>(bytes.size() / sizeof(Value)));
    }

  private:
    G generator_;
    bool recorded_;
};

}  // namespace

std::unique_ptr<ByteSource> librarySource(const generators::GeneratorLibrary& library,
                                          std::optional<std::span<const std::uint64_t>> state) {
    return generators::withLoadedGeneratorOf(library, [&]<typename G>() {
        // Converted to the base pointer so that the lambda returns the same type for every G.
        return std::unique_ptr<ByteSource>(std::make_unique<LibrarySource<G>>(library, state));
    });
}

}  // namespace stream
