// Jumping ahead in Marsaglia's four-lag multiply-with-carry sequence without taking the steps.
//
// A state x0 (the newest value), x1, x2, x3 and the carry c stands for one integer
//     z = c + β0·x0 + β1·x1 + β2·x2 + β3·x3,   βi = Σ_{l > i} a_l·b^(l-1-i),   b = 2^32,
// with a1 = 5115 (the newest value's multiplier), a2 = 1776, a3 = 1492, a4 = 2111111111. One step
// delivers z mod b and goes on from (z + m·(z mod b)) / b, exactly, where
//     m = a4·b^4 + a3·b^3 + a2·b^2 + a1·b - 1.
// So the steps form a multiplicative congruential generator modulo m whose multiplier is b⁻¹, and
// n steps are one multiplication by b⁻ⁿ mod m. That multiplication is a Montgomery multiplication
// with R = b^5, which for this modulus needs no division at all: m ≡ -1 mod b, so each limb's
// reduction factor is the limb itself, the same arithmetic as a step.
//
// Every state's z lies below m + b, and after one step z lies in [0, m], with m itself only for
// the fixed point of all values 0xFFFFFFFF. The residue after a jump therefore gives z exactly;
// four steps from it give the values that the jump's state holds as its last four, and the carry
// is what is left of z. A state off the generator's cycles (a carry larger than its steps can
// give) needs no steps of its own first: its z lies below m + b all the same.
//
// The multipliers are the generator's own: its step (multiply_with_carry.h), its fill's lanes and
// this jump all take them from here, so that none can disagree with another. A count may be of
// any unsigned width: the lanes' are 64 bits, tarvix-verify's skips of passes 128 (jump_ahead.h).
// Limbs of 32 bits need no wider products than a step's, so the jump builds at both widths: the
// lanes run in the 32-bit support checker too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace generators::mwc {

// x[0] to x[3], the newest value first, and the carry x[4].
using Words = std::array<std::uint32_t, 5>;

// Marsaglia's multipliers: a1 of the newest value x[0] to a4 of the oldest, x[3].
inline constexpr std::uint64_t a1 = 5115;
inline constexpr std::uint64_t a2 = 1776;
inline constexpr std::uint64_t a3 = 1492;
inline constexpr std::uint64_t a4 = 2111111111;

// A number of steps: an unsigned integer of any width, unsigned __int128 among them, which the
// standard's concepts do not count as integral.
template <typename Count>
concept StepCount =
    std::numeric_limits<Count>::is_integer && !std::numeric_limits<Count>::is_signed;

// One step: the sum of the four products and the carry, whose halves are the new value and the
// new carry. The plain order of the sum; the generator's own step orders it for speed.
constexpr void step(Words& x) {
    const std::uint64_t sum = a4 * x[3] + a3 * x[2] + a2 * x[1] + a1 * x[0] + x[4];
    x = {static_cast<std::uint32_t>(sum), x[0], x[1], x[2], static_cast<std::uint32_t>(sum >> 32)};
}

// A number below b^5, in five limbs of 32 bits, the lowest first.
using Number = std::array<std::uint32_t, 5>;

inline constexpr Number modulus{0xFFFFFFFF, static_cast<std::uint32_t>(a1 - 1),
                                static_cast<std::uint32_t>(a2), static_cast<std::uint32_t>(a3),
                                static_cast<std::uint32_t>(a4)};

namespace detail {

constexpr bool lessThan(const Number& left, const Number& right) {
    for (std::size_t i = left.size(); i-- > 0;) {
        if (left[i] != right[i]) {
            return left[i] < right[i];
        }
    }
    return false;
}

constexpr bool isZero(const Number& number) {
    return number == Number{};
}

// `number` - m, for a number of at least m (the borrow out of the top limb, where the number
// overflowed five limbs, cancels its sixth limb).
constexpr Number minusModulus(const Number& number) {
    Number difference{};
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const std::uint64_t taken = std::uint64_t{modulus[i]} + borrow;
        difference[i] = static_cast<std::uint32_t>(number[i] - taken);
        borrow = number[i] < taken ? 1 : 0;
    }
    return difference;
}

// Adds factor·addend into `sum`, which has room for it.
template <std::size_t N>
constexpr void addProduct(std::array<std::uint32_t, N>& sum, const Number& addend,
                          std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < addend.size(); ++i) {
        const std::uint64_t limb = sum[i] + std::uint64_t{addend[i]} * factor + carry;
        sum[i] = static_cast<std::uint32_t>(limb);
        carry = limb >> 32;
    }
    for (std::size_t i = addend.size(); i < N && carry != 0; ++i) {
        const std::uint64_t limb = sum[i] + carry;
        sum[i] = static_cast<std::uint32_t>(limb);
        carry = limb >> 32;
    }
}

// left·right·b^-5 mod m, for factors below m: Montgomery's multiplication, one limb of `right`
// and one limb of reduction at a time. The reduction factor of a limb is the limb itself,
// because -m⁻¹ ≡ 1 mod b.
constexpr Number montgomeryProduct(const Number& left, const Number& right) {
    std::array<std::uint32_t, 7> sum{};
    for (const std::uint32_t limb : right) {
        addProduct(sum, left, limb);
        addProduct(sum, modulus, sum[0]);
        // The lowest limb is zero now: divide by b.
        for (std::size_t i = 0; i + 1 < sum.size(); ++i) {
            sum[i] = sum[i + 1];
        }
        sum[sum.size() - 1] = 0;
    }
    // Below 2m, which fits in five limbs and a carry into the sixth.
    const Number low{sum[0], sum[1], sum[2], sum[3], sum[4]};
    return sum[5] != 0 || !lessThan(low, modulus) ? minusModulus(low) : low;
}

// b⁻ⁿ·b^5 mod m, for n of at least 1: the factor whose Montgomery product with a residue is that
// residue n steps later. b⁻¹·b^5 is b^4, the number whose fifth limb is 1; each bit of n below
// its highest squares the factor (doubling n) and, where set, multiplies by b⁻¹ once more.
template <StepCount Count>
constexpr Number stepsFactor(Count n) {
    constexpr Number oneStep{0, 0, 0, 0, 1};
    int bit = std::numeric_limits<Count>::digits - 1;
    while ((n >> bit & 1) == 0) {
        --bit;
    }
    Number factor = oneStep;
    while (bit-- > 0) {
        factor = montgomeryProduct(factor, factor);
        if ((n >> bit & 1) != 0) {
            factor = montgomeryProduct(factor, oneStep);
        }
    }
    return factor;
}

// The state's integer z: the carry and βi·xi for the four values, below m + b.
constexpr Number integerOf(const Words& x) {
    std::array<std::uint32_t, 6> sum{x[4], 0, 0, 0, 0, 0};
    const Number betas[] = {
        {static_cast<std::uint32_t>(a1), static_cast<std::uint32_t>(a2),
         static_cast<std::uint32_t>(a3), static_cast<std::uint32_t>(a4), 0},
        {static_cast<std::uint32_t>(a2), static_cast<std::uint32_t>(a3),
         static_cast<std::uint32_t>(a4), 0, 0},
        {static_cast<std::uint32_t>(a3), static_cast<std::uint32_t>(a4), 0, 0, 0},
        {static_cast<std::uint32_t>(a4), 0, 0, 0, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        addProduct(sum, betas[i], x[i]);
    }
    return {sum[0], sum[1], sum[2], sum[3], sum[4]};
}

}  // namespace detail

// The state after `steps` steps from `state`, computed in a time that grows with the number of
// the steps' bits: what `steps` calls of step would leave.
class JumpAhead {
  public:
    // The four steps taken one by one at the end of every jump, and the fewest a jump can take.
    static constexpr std::uint64_t lastSteps = 4;

    template <StepCount Count>
    explicit constexpr JumpAhead(Count steps)
        : shortSteps_(steps > lastSteps ? 0 : static_cast<std::uint64_t>(steps)) {
        if (steps > lastSteps) {
            factor_ = detail::stepsFactor(steps - lastSteps);
        }
    }

    constexpr Words from(Words state) const {
        if (!factor_) {
            for (std::uint64_t i = 0; i < shortSteps_; ++i) {
                step(state);
            }
            return state;
        }
        Number z = detail::integerOf(state);
        if (!detail::lessThan(z, modulus)) {
            z = detail::minusModulus(z);
        }
        // A residue of 0 is the fixed point: 0 for the state of zeros, else m.
        const bool fixedAtModulus = detail::isZero(z) && !detail::isZero(detail::integerOf(state));
        z = fixedAtModulus ? modulus : detail::montgomeryProduct(z, *factor_);
        return stateFromInteger(z);
    }

  private:
    // The state that four steps from an integer z reach: their values as its last four, the
    // carry the rest of the integer they leave.
    static constexpr Words stateFromInteger(Number z) {
        Words state{};
        for (std::size_t i = lastSteps; i-- > 0;) {
            const std::uint32_t value = z[0];
            state[i] = value;
            std::array<std::uint32_t, 6> next{z[0], z[1], z[2], z[3], z[4], 0};
            detail::addProduct(next, modulus, value);
            z = {next[1], next[2], next[3], next[4], next[5]};
        }
        // The carry: z less the four values' share. It is below b, so the lowest limbs tell it.
        Words withoutCarry = state;
        withoutCarry[4] = 0;
        const std::uint32_t carry = z[0] - detail::integerOf(withoutCarry)[0];
        state[4] = carry;
        return state;
    }

    // A jump of at most lastSteps takes its steps one by one; a longer one multiplies by a factor.
    std::uint64_t shortSteps_;
    std::optional<Number> factor_;
};

}  // namespace generators::mwc
