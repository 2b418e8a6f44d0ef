#include "tarvix/bench/pass_sample.h"

#include <algorithm>

#include "tarvix/bench/stopwatch.h"
#include "tarvix/bench/warm_up.h"

namespace tarvix {

double sampleWarmUpSeconds() {
    constexpr std::uint64_t slices = 64;
    // The shortest of a few slices: one that another process interrupted says little.
    constexpr int tries = 3;
    double shortest = 0;
    for (int i = 0; i < tries; ++i) {
        Interval elapsed;
        {
            Stopwatch stopwatch(elapsed);
            warmUp(warmUpIncrementsOfARun() / slices);
        }
        shortest = i == 0 ? elapsed.seconds() : std::min(shortest, elapsed.seconds());
    }
    return shortest * slices;
}

}  // namespace tarvix
