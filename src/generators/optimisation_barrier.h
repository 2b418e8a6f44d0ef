// The optimisation barrier of the measured loops: the one place where the compiler is told that a
// value matters although nothing reads it.
//
// Both functions are empty asm statements. The compiler cannot look into them, so it must have
// the value in a register when one runs, and because they are volatile it may neither drop them
// nor merge two of them: each call stays, once per loop iteration. They emit no instruction and
// claim no memory, so a value costs what computing it costs and nothing more; state that the
// compiler keeps in registers stays there.
#pragma once

#include <concepts>

namespace generators {

// Consumes `value`: it is fully computed, then dropped.
template <std::integral T>
inline void keep(T value) {
    asm volatile("" : : "r"(value));
}

// Returns `value` unchanged, as a value the compiler cannot foresee: a loop that stores it cannot
// be turned into a memset, nor can a loop that only draws it be left out.
template <std::integral T>
inline T unforeseeable(T value) {
    asm volatile("" : "+r"(value));
    return value;
}

}  // namespace generators
