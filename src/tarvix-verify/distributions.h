// The probabilities behind the verdicts: the tails of the chi-square distribution, of the
// binomial distribution and of the normal distribution.
#pragma once

#include <cstdint>

namespace verify {

// The chance that a chi-square variable with `degrees` degrees of freedom lies below `x`
// (lower) and at or above it (upper), each computed on its own, so that either stays exact
// when it is tiny.
struct Tails {
    double lower = 0;
    double upper = 1;
};
Tails chiSquareTails(double x, double degrees);

// The chance of at least `successes` successes in `trials` independent trials that each succeed
// with `chance`.
double binomialAtLeast(std::uint64_t successes, std::uint64_t trials, double chance);

// The chance that a standard normal variable lies at least |z| away from 0.
double normalBeyond(double z);

}  // namespace verify
