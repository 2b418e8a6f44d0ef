#pragma once

#include <cstdint>

namespace generators {

// Generators that fill a whole buffer faster than value by value: fillValues stores exactly the
// values that as many calls of get would, one after the other, and leaves the generator where
// those calls would. Sources that hand out values in bulk (a key stream, the system's random
// source) fill with large calls; recurrences fill many steps at a time, in lanes or in vector
// registers; the dummy stores the buffer as fast as the memory takes it. A worker's fill pass
// uses it in place of one get per value.
template <typename G>
concept FillsInBulk = requires(G& generator, typename G::ValueType* values, std::int64_t count) {
    generator.fillValues(values, count);
};

}  // namespace generators
