#include "generators/jump_ahead.h"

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

}  // namespace

CongruentialJump::CongruentialJump(Steps steps)
    : factor_(power(
          congruential::multiplier, steps, std::uint64_t{1},
          [](std::uint64_t a, std::uint64_t b) { return (a * b) & congruential::modulusMask; })) {}

std::uint64_t CongruentialJump::after(std::uint64_t state) const {
    return (state * factor_) & congruential::modulusMask;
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
