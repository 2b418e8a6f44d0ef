#pragma once

#include <cstdint>

namespace generators {

// Generators that fill a whole buffer faster than value by value: fillValues stores exactly the
// values that as many calls of get would, one after the other, and leaves the generator where
// those calls would. Sources that hand out values in bulk (a key stream, the system's random
// source) fill with large calls; recurrences fill many steps at a time, in lanes or in vector
// registers; the dummy stores the buffer as fast as the memory takes it. fillValuesFrom uses it
// in place of one get per value.
template <typename G>
concept FillsInBulk = requires(G& generator, typename G::ValueType* values, std::int64_t count) {
    generator.fillValues(values, count);
};

// Stores the generator's next `count` values in `values`, first to last, and leaves the generator
// where as many calls of get would: in bulk where the generator fills so, else one get per value.
// The fill pass of tarvix's workers and of tarvix-verify's streams. One get per value is fast only
// on a generator that is a local of the caller, whose state the compiler keeps in registers: the
// state of a generator elsewhere in memory might be what the values overwrite, so it would be
// stored and loaded again for every value, at a quarter of the speed.
template <typename G>
void fillValuesFrom(G& generator, typename G::ValueType* values, std::int64_t count) {
    if constexpr (FillsInBulk<G>) {
        generator.fillValues(values, count);
    } else {
        for (std::int64_t i = 0; i < count; ++i) {
            generator.get(values[i]);
        }
    }
}

// fillValuesFrom for a generator that is no local of the caller, such as a member of an object on
// the heap that keeps it from one fill to the next: one that fills one get per value fills from a
// copy on the stack, which then takes its place; one that fills in bulk loads its state itself.
template <typename G>
void fillValuesFromKept(G& generator, typename G::ValueType* values, std::int64_t count) {
    if constexpr (FillsInBulk<G>) {
        generator.fillValues(values, count);
    } else {
        G drawing = generator;
        fillValuesFrom(drawing, values, count);
        generator = drawing;
    }
}

}  // namespace generators
