#include "generators/jump_ahead.h"

#include <optional>
#include <stdexcept>

#include "generators/congruential_forms.h"
#include "generators/linear_recurrence.h"

namespace generators {
namespace {

// Square and multiply: `one` times `base` to the power `exponent`, by `multiply`.
template <typename T, typename Multiply>
T power(T base, Steps exponent, T one, Multiply multiply) {
    T result = one;
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            result = multiply(result, base);
        }
        base = multiply(base, base);
    }
    return result;
}

// Unsigned numbers of up to 384 bits, for the multiply-with-carry's modulus of 160 bits and the
// products of two numbers below it; the lowest limb first.
using Long = std::array<std::uint64_t, 6>;
__extension__ typedef unsigned __int128 LimbProduct;

int compare(const Long& a, const Long& b) {
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

// a - b, where b <= a.
Long difference(const Long& a, const Long& b) {
    Long result{};
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t subtrahend = b[i] + borrow;
        borrow = (subtrahend < borrow) || (a[i] < subtrahend) ? 1 : 0;
        result[i] = a[i] - subtrahend;
    }
    return result;
}

Long sum(const Long& a, const Long& b) {
    Long result{};
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const LimbProduct total = LimbProduct{a[i]} + b[i] + carry;
        result[i] = static_cast<std::uint64_t>(total);
        carry = static_cast<std::uint64_t>(total >> 64);
    }
    return result;
}

// The low 384 bits of a * b.
Long product(const Long& a, const Long& b) {
    Long result{};
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; i + j < result.size(); ++j) {
            const LimbProduct total = LimbProduct{a[i]} * b[j] + result[i + j] + carry;
            result[i + j] = static_cast<std::uint64_t>(total);
            carry = static_cast<std::uint64_t>(total >> 64);
        }
    }
    return result;
}

Long shiftedLeft(const Long& value, int bits) {
    Long result{};
    const int limbs = bits / 64;
    const int rest = bits % 64;
    for (int i = static_cast<int>(value.size()) - 1; i >= limbs; --i) {
        const auto from = static_cast<std::size_t>(i - limbs);
        std::uint64_t limb = value[from] << rest;
        if (rest != 0 && from > 0) {
            limb |= value[from - 1] >> (64 - rest);
        }
        result[static_cast<std::size_t>(i)] = limb;
    }
    return result;
}

int bitLength(const Long& value) {
    for (std::size_t i = value.size(); i-- > 0;) {
        if (value[i] != 0) {
            return static_cast<int>(64 * i) + 64 - std::countl_zero(value[i]);
        }
    }
    return 0;
}

// value modulo `modulus`, and the quotient, by shifting and subtracting.
struct Division {
    Long quotient{};
    Long remainder{};
};

Division divided(const Long& value, const Long& modulus) {
    Division division{{}, value};
    for (int shift = bitLength(value) - bitLength(modulus); shift >= 0; --shift) {
        const Long shifted = shiftedLeft(modulus, shift);
        if (compare(division.remainder, shifted) >= 0) {
            division.remainder = difference(division.remainder, shifted);
            division.quotient[static_cast<std::size_t>(shift / 64)] |= std::uint64_t{1}
                                                                       << (shift % 64);
        }
    }
    return division;
}

Long productModulo(const Long& a, const Long& b, const Long& modulus) {
    return divided(product(a, b), modulus).remainder;
}

constexpr int baseBits = 32;
constexpr std::size_t lag = 4;

Long small(std::uint64_t value) {
    return {value, 0, 0, 0, 0, 0};
}

// Sum of digits[i] * b^i.
Long inBase(const std::array<std::uint64_t, lag + 1>& digits) {
    Long value{};
    for (std::size_t i = digits.size(); i-- > 0;) {
        value = sum(shiftedLeft(value, baseBits), small(digits[i]));
    }
    return value;
}

Long toLong(const MultiplyWithCarryJump::Number& number) {
    return {number[0], number[1], number[2], 0, 0, 0};
}

MultiplyWithCarryJump::Number toNumber(const Long& value) {
    return {value[0], value[1], value[2]};
}

}  // namespace

CongruentialJump::CongruentialJump(Steps steps)
    : factor_(power(
          congruential::multiplier, steps, std::uint64_t{1},
          [](std::uint64_t a, std::uint64_t b) { return (a * b) & congruential::modulusMask; })) {}

std::uint64_t CongruentialJump::after(std::uint64_t state) const {
    return (state * factor_) & congruential::modulusMask;
}

// The words, x[0] the newest value x_n and x[4] the carry c_n, map to
//   V = b^4 c_n + b^3 x_n + (b^2 - a1 b^3) x_(n-1) + (b - a1 b^2 - a2 b^3) x_(n-2)
//       + (1 - a1 b - a2 b^2 - a3 b^3) x_(n-3),
// for which b V' - V = m x_(n-3) holds exactly after every step, so that V' = b^-1 V modulo m.
// On the generator's cycles 0 <= V <= m, V = m only at the fixed point of all ones; then
// x_(n-3) = floor(b V' / m), and reading the digits of a V four steps later gives back the four
// values; the carry follows from V.
namespace {

struct MultiplyWithCarryImage {
    const std::array<std::uint64_t, lag>& a;
    const Long& modulus;

    // The part of V that is subtracted, given the three older values.
    Long subtracted(const MultiplyWithCarry::Words& x) const {
        const Long b = small(std::uint64_t{1} << baseBits);
        const Long b2 = product(b, b);
        const Long b3 = product(b2, b);
        const Long c1 = product(small(a[0]), b3);
        const Long c2 = sum(product(small(a[0]), b2), product(small(a[1]), b3));
        const Long c3 =
            sum(sum(product(small(a[0]), b), product(small(a[1]), b2)), product(small(a[2]), b3));
        return sum(sum(product(c1, small(x[1])), product(c2, small(x[2]))),
                   product(c3, small(x[3])));
    }

    // The words as one number in base b: c_n, x_n, x_(n-1), x_(n-2), x_(n-3) from the top.
    static Long packed(const MultiplyWithCarry::Words& x) {
        return inBase({x[3], x[2], x[1], x[0], x[4]});
    }

    // V where the state lies on a cycle (V <= m).
    std::optional<Long> of(const MultiplyWithCarry::Words& x) const {
        const Long added = packed(x);
        const Long taken = subtracted(x);
        if (compare(added, taken) < 0) {
            return std::nullopt;
        }
        const Long v = difference(added, taken);
        if (compare(v, modulus) > 0) {
            return std::nullopt;
        }
        return v;
    }

    // The words whose V, four steps later, is `later` (below m).
    MultiplyWithCarry::Words wordsBefore(Long later) const {
        MultiplyWithCarry::Words x{};
        for (std::size_t i = 0; i < lag; ++i) {
            const Division digit = divided(shiftedLeft(later, baseBits), modulus);
            x[i] = static_cast<std::uint32_t>(digit.quotient[0]);
            later = digit.remainder;
        }
        // `later` is now this state's V: the carry is what V and the values leave.
        const Long carryAndValues = sum(later, subtracted(x));
        const Long values = packed({x[0], x[1], x[2], x[3], 0});
        const Long carry = difference(carryAndValues, values);
        if (carry[0] != 0 || carry[1] != 0 || (carry[2] >> baseBits) != 0 || carry[3] != 0) {
            throw std::logic_error("multiply-with-carry jump: no carry fits the digits");
        }
        x[4] = static_cast<std::uint32_t>(carry[2]);
        return x;
    }
};

// Marsaglia's multipliers, from the generator's own step: from the values 0 but one 1 and no carry,
// the step's sum is that value's multiplier.
std::array<std::uint64_t, lag> multipliersOf(const MultiplyWithCarry& generator) {
    std::array<std::uint64_t, lag> multipliers{};
    for (std::size_t i = 0; i < lag; ++i) {
        MultiplyWithCarry probe = generator;
        probe.x = {};
        probe.x[i] = 1;
        multipliers[i] = probe.next();
    }
    return multipliers;
}

Long factorAfter(const Long& inverseBase, Steps steps, const Long& modulus) {
    return power(inverseBase, steps, small(1),
                 [&](const Long& a, const Long& b) { return productModulo(a, b, modulus); });
}

}  // namespace

MultiplyWithCarryJump::MultiplyWithCarryJump(const MultiplyWithCarry& generator, Steps steps)
    : multipliers_(multipliersOf(generator)), steps_(steps) {
    // m = a4 b^4 + a3 b^3 + a2 b^2 + a1 b - 1, and b^-1 = (m + 1) / b.
    const Long inverseBase =
        inBase({multipliers_[0], multipliers_[1], multipliers_[2], multipliers_[3], 0});
    const Long modulus = difference(shiftedLeft(inverseBase, baseBits), small(1));
    inverseBase_ = toNumber(inverseBase);
    modulus_ = toNumber(modulus);
    factor_ = toNumber(factorAfter(inverseBase, steps + lag, modulus));
}

MultiplyWithCarry::Words MultiplyWithCarryJump::after(const MultiplyWithCarry& generator) const {
    const Long modulus = toLong(modulus_);
    const MultiplyWithCarryImage image{multipliers_, modulus};
    MultiplyWithCarry stepped = generator;
    Steps left = steps_;
    std::optional<Long> v = image.of(stepped.x);
    for (; !v && left > 0; --left) {
        stepped.next();
        v = image.of(stepped.x);
    }
    if (!v || compare(*v, modulus) == 0 || left == 0) {
        // Off every cycle yet with no steps left, at the fixed point, or there.
        return stepped.x;
    }
    const Long factor =
        left == steps_ ? toLong(factor_) : factorAfter(toLong(inverseBase_), left + lag, modulus);
    return image.wordsBefore(productModulo(*v, factor, modulus));
}

namespace {

constexpr std::size_t xoshiroDegree = 256;
using Polynomial = std::array<std::uint64_t, xoshiroDegree / 64>;

// The characteristic polynomial of xoshiro256**'s transition without its x^256, which it always
// has: the shortest recurrence of one bit of its state, over twice the degree of steps, from a
// state that is none of the transition's few short cycles' (any state but zero will do, as the
// polynomial is primitive).
Polynomial characteristicPolynomial(const Xoshiro256StarStar& like) {
    Xoshiro256StarStar stepping = like;
    stepping.state = {0x9E3779B97F4A7C15, 0xBF58476D1CE4E5B9, 0x94D049BB133111EB, 1};
    gf2::Bits sequence(2 * xoshiroDegree / 64);
    for (std::size_t i = 0; i < 2 * xoshiroDegree; ++i) {
        if ((stepping.state[0] & 1) != 0) {
            gf2::setBit(sequence, i);
        }
        stepping.next();
    }
    const gf2::Recurrence recurrence = gf2::shortestRecurrence(sequence, 2 * xoshiroDegree);
    if (recurrence.length != xoshiroDegree) {
        throw std::logic_error("xoshiro256** jump: the state's bits have no recurrence of 256");
    }
    // The characteristic polynomial is the connection polynomial backwards.
    Polynomial polynomial{};
    for (std::size_t i = 0; i < xoshiroDegree; ++i) {
        if (gf2::bitAt(recurrence.connection, xoshiroDegree - i)) {
            polynomial[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
    return polynomial;
}

// a * b modulo x^256 + `characteristic`.
Polynomial productModulo(const Polynomial& a, const Polynomial& b,
                         const Polynomial& characteristic) {
    Polynomial result{};
    Polynomial shifted = a;  // a * x^i modulo the polynomial
    for (std::size_t i = 0; i < xoshiroDegree; ++i) {
        if (((b[i / 64] >> (i % 64)) & 1) != 0) {
            for (std::size_t w = 0; w < result.size(); ++w) {
                result[w] ^= shifted[w];
            }
        }
        const bool overflows = (shifted.back() >> 63) != 0;
        for (std::size_t w = shifted.size(); w-- > 0;) {
            shifted[w] = (shifted[w] << 1) | (w > 0 ? shifted[w - 1] >> 63 : 0);
        }
        if (overflows) {
            for (std::size_t w = 0; w < shifted.size(); ++w) {
                shifted[w] ^= characteristic[w];
            }
        }
    }
    return result;
}

// Found once: every xoshiro256** has the same transition.
const Polynomial& characteristicPolynomialOnce(const Xoshiro256StarStar& like) {
    static const Polynomial polynomial = characteristicPolynomial(like);
    return polynomial;
}

}  // namespace

XoshiroJump::XoshiroJump(const Xoshiro256StarStar& generator, Steps steps) {
    const Polynomial& characteristic = characteristicPolynomialOnce(generator);
    const Polynomial x = {2, 0, 0, 0};
    polynomial_ = power(x, steps, Polynomial{1, 0, 0, 0}, [&](const auto& a, const auto& b) {
        return productModulo(a, b, characteristic);
    });
}

Xoshiro256StarStar::State XoshiroJump::after(const Xoshiro256StarStar& generator) const {
    Xoshiro256StarStar stepping = generator;
    Xoshiro256StarStar::State jumped{};
    for (std::size_t i = 0; i < xoshiroDegree; ++i) {
        if (((polynomial_[i / 64] >> (i % 64)) & 1) != 0) {
            for (std::size_t w = 0; w < jumped.size(); ++w) {
                jumped[w] ^= stepping.state[w];
            }
        }
        stepping.next();
    }
    return jumped;
}

}  // namespace generators
