#include "tarvix-verify/distributions.h"

#include <cmath>
#include <limits>

namespace verify {
namespace {

constexpr double precision = 1e-16;
constexpr int maximumTerms = 100000;

// x^a e^-x / Gamma(a), the factor before the series and the continued fraction below.
double gammaFactor(double a, double x) {
    return std::exp(a * std::log(x) - x - std::lgamma(a));
}

// The regularized lower incomplete gamma function P(a, x) by its power series, for x < a + 1.
double lowerGammaSeries(double a, double x) {
    double term = 1 / a;
    double sum = term;
    for (int n = 1; n < maximumTerms && std::fabs(term) > std::fabs(sum) * precision; ++n) {
        term *= x / (a + n);
        sum += term;
    }
    return sum * gammaFactor(a, x);
}

// The regularized upper incomplete gamma function Q(a, x) by its continued fraction, evaluated
// with Lentz's method, for x >= a + 1.
double upperGammaFraction(double a, double x) {
    constexpr double tiny = std::numeric_limits<double>::min() / precision;
    double b = x + 1 - a;
    double c = 1 / tiny;
    double d = 1 / b;
    double fraction = d;
    for (int i = 1; i < maximumTerms; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny) {
            d = tiny;
        }
        c = b + an / c;
        if (std::fabs(c) < tiny) {
            c = tiny;
        }
        d = 1 / d;
        const double step = d * c;
        fraction *= step;
        if (std::fabs(step - 1) < precision) {
            break;
        }
    }
    return fraction * gammaFactor(a, x);
}

// The binomial probability of exactly k successes, through logarithms.
double binomialTerm(std::uint64_t k, std::uint64_t trials, double chance) {
    const auto n = static_cast<double>(trials);
    const auto j = static_cast<double>(k);
    return std::exp(std::lgamma(n + 1) - std::lgamma(j + 1) - std::lgamma(n - j + 1) +
                    j * std::log(chance) + (n - j) * std::log1p(-chance));
}

}  // namespace

Tails chiSquareTails(double x, double degrees) {
    if (!(x > 0)) {
        return x == 0 ? Tails{0, 1} : Tails{std::nan(""), std::nan("")};
    }
    const double a = degrees / 2;
    const double half = x / 2;
    if (half < a + 1) {
        const double lower = lowerGammaSeries(a, half);
        return {lower, 1 - lower};
    }
    const double upper = upperGammaFraction(a, half);
    return {1 - upper, upper};
}

double binomialAtLeast(std::uint64_t successes, std::uint64_t trials, double chance) {
    if (successes == 0) {
        return 1;
    }
    if (successes > trials) {
        return 0;
    }
    const double mean = static_cast<double>(trials) * chance;
    const double odds = chance / (1 - chance);
    if (static_cast<double>(successes) > mean) {
        // The terms fall from the first one on: add them up until they no longer count.
        double term = binomialTerm(successes, trials, chance);
        double sum = 0;
        for (std::uint64_t k = successes; k <= trials && term > sum * precision; ++k) {
            sum += term;
            term *= static_cast<double>(trials - k) / static_cast<double>(k + 1) * odds;
        }
        return sum;
    }
    // Below the mean the tail is large: one less the terms below it, which fall from the last
    // one down.
    double term = binomialTerm(successes - 1, trials, chance);
    double below = 0;
    for (std::uint64_t k = successes; k-- > 0 && term > below * precision;) {
        below += term;
        term *= static_cast<double>(k) / (static_cast<double>(trials - k + 1) * odds);
    }
    return 1 - below;
}

double normalBeyond(double z) {
    return std::erfc(std::fabs(z) / std::sqrt(2.0));
}

}  // namespace verify
