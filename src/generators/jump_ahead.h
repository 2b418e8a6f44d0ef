// Moving a generator ahead by any number of values without drawing them, for the generators whose
// steps compose cheaply: the congruential generators by a power of their multiplier, Marsaglia's
// multiply-with-carry through the congruential generator it is equivalent to, and xoshiro256** by
// its characteristic polynomial. A jump leaves the generator exactly where as many calls of next
// would, in a time that grows with the logarithm of the count. The Mersenne Twister has none: its
// polynomial has degree 19937, and a jump would cost about as much as drawing a GiB of values.
//
// A jump is made once for its count and then applied to any number of generators (every worker of
// a run skips the same passes; chunks of one stream start a fixed count apart). The constants of a
// step are read from the generator's own step, so that a jump cannot disagree with it.
// jumpAhead(generator, steps) does both at once; JumpsAhead<G> tells whether a class has one.
#pragma once

#include <array>
#include <cstdint>

#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/pcg64.h"
#include "generators/xoshiro256.h"

namespace generators {

// A count of values: a call of tarvix may skip more than 2^64 of them (2^31 passes of 2^51 bytes).
__extension__ typedef unsigned __int128 Steps;

// The congruential generator's state `steps` steps on: times its multiplier to the power `steps`,
// modulo 2^31.
class CongruentialJump {
  public:
    explicit CongruentialJump(Steps steps);
    std::uint64_t after(std::uint64_t state) const;

  private:
    std::uint64_t factor_;
};

// A multiply-with-carry generator of lag r, base b and multipliers a[1..r] is the congruential
// generator Z' = Z b^-1 modulo m = a[r] b^r + ... + a[1] b - 1 in disguise (Couture and L'Ecuyer):
// the words map to such a Z, the jump multiplies Z by b^-steps, and the words come back as Z's
// digits in base b. Marsaglia's has r = 4, b = 2^32 and m just below 2^160.
class MultiplyWithCarryJump {
  public:
    // A number below 2^192 in three 64-bit limbs, the lowest first.
    using Number = std::array<std::uint64_t, 3>;

    // `generator` gives its multipliers: its own step is probed.
    MultiplyWithCarryJump(const MultiplyWithCarry& generator, Steps steps);

    // The words (x[0] the newest value, x[4] the carry) `steps` steps after those of `generator`,
    // which is left unchanged. A state off the generator's cycles (a carry larger than its steps
    // can give) does not map to a Z: it is first moved by single steps, at most a few, onto them.
    MultiplyWithCarry::Words after(const MultiplyWithCarry& generator) const;

  private:
    std::array<std::uint64_t, 4> multipliers_{};  // a[1] (of x[0]) to a[4] (of x[3])
    Number inverseBase_{};                        // b^-1 modulo m
    Number modulus_{};
    Number factor_{};  // b^-(steps + 4) modulo m: the state's digits are read four steps later
    Steps steps_ = 0;
};

// xoshiro256**'s transition T is linear over GF(2), so T^steps is the polynomial x^steps, reduced
// modulo T's characteristic polynomial, evaluated at T: a sum of the states after 0 to 255 steps.
class XoshiroJump {
  public:
    // `generator` gives the transition: its characteristic polynomial is found from its own steps
    // (generators/linear_recurrence.h).
    XoshiroJump(const Xoshiro256StarStar& generator, Steps steps);
    Xoshiro256StarStar::State after(const Xoshiro256StarStar& generator) const;

  private:
    // The 256 coefficients of x^steps modulo the characteristic polynomial, x^0 in bit 0 of the
    // first word: what Blackman and Vigna's jump function takes as its constants.
    std::array<std::uint64_t, 4> polynomial_{};
};

template <std::uint64_t InitialState>
void jumpAhead(MultiplicativeCongruential<InitialState>& generator, Steps steps) {
    generator.state = CongruentialJump(steps).after(generator.state);
}

inline void jumpAhead(MultiplyWithCarry& generator, Steps steps) {
    generator.x = MultiplyWithCarryJump(generator, steps).after(generator);
}

inline void jumpAhead(Xoshiro256StarStar& generator, Steps steps) {
    generator.state = XoshiroJump(generator, steps).after(generator);
}

// pcg-cpp's own jump: the multiplier's power and the summed increments, by squaring.
inline void jumpAhead(Pcg64& generator, Steps steps) {
    generator.engine.advance(steps);
}

template <typename G>
concept JumpsAhead = requires(G& generator, Steps steps) {
    jumpAhead(generator, steps);
};

}  // namespace generators
