// Moving a generator ahead by any number of values without drawing them, for the generators whose
// steps compose cheaply: the congruential generators by a power of their multiplier, Marsaglia's
// multiply-with-carry through the congruential generator it is equivalent to (mwc_jump.h, whose
// jump the lanes of its fill take too), and xoshiro256** by its characteristic polynomial. A jump
// leaves the generator exactly where as many calls of next would, in a time that grows with the
// logarithm of the count. The Mersenne Twister has none: its polynomial has degree 19937, and a
// jump would cost about as much as drawing a GiB of values.
//
// A jump is made once for its count and then applied to any number of generators (every worker of
// a run skips the same passes; chunks of one stream start a fixed count apart). The constants of a
// step are those the generator's own step uses (the congruential multiplier, Marsaglia's
// multipliers) or are read from its own steps (xoshiro256**'s transition), so that a jump cannot
// disagree with it.
// jumpAhead(generator, steps) does both at once; JumpsAhead<G> tells whether a class has one.
#pragma once

#include <array>
#include <cstdint>

#include "generators/multiplicative_congruential.h"
#include "generators/multiply_with_carry.h"
#include "generators/mwc_jump.h"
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
    generator.x = mwc::JumpAhead(steps).from(generator.x);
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
