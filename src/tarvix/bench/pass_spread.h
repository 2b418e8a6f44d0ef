#pragma once

#include <vector>

namespace tarvix {

// How the pass times of a run spread, in microseconds: over every pass of every worker.
struct PassSpread {
    double minUs = 0;
    double medianUs = 0;
    double maxUs = 0;
};

// The spread of the given pass times; all zero when there are none. An even count has the mean
// of its two middle times as its median.
PassSpread spreadOf(std::vector<double> microseconds);

}  // namespace tarvix
