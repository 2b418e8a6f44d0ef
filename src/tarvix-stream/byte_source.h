// What tarvix-stream writes: the bytes of one generator, value after value, and where they start.
// The stream's writer knows nothing else of a generator, so that any generator that can be asked
// for its next values and, where it has one, for its state can be streamed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace stream {

// Whether a stream can be made again, and from what.
struct StartState {
    enum class Kind {
        // From its words: given back to the generator, they make the same bytes again.
        recorded,
        // The generator shows no state (a key, the system's or the processor's values).
        unrecorded,
        // Every stream of the generator is the same (the dummy's zeros).
        constant,
    };
    Kind kind = Kind::unrecorded;
    std::vector<std::uint64_t> words;
};

class ByteSource {
  public:
    virtual ~ByteSource() = default;

    // The bytes of one value, in which a fill comes.
    virtual std::size_t valueBytes() const = 0;

    // Where the stream starts, asked for before the first fill.
    virtual StartState startState() const = 0;

    // The stream's next bytes into `bytes`: whole values, as the run's files hold them, at a
    // start that is aligned for a value.
    virtual void fill(std::span<std::uint8_t> bytes) = 0;
};

}  // namespace stream
