#pragma once

#include <cstdint>

namespace generators {

// Generators whose source hands out values in bulk (a key stream, the system's random source):
// fillValues fills a whole buffer with large calls of the source and delivers exactly the values
// that as many single draws would. A worker's fill pass uses it in place of one get per value.
template <typename G>
concept FillsInBulk = requires(G& generator, typename G::ValueType* values, std::int64_t count) {
    generator.fillValues(values, count);
};

}  // namespace generators
