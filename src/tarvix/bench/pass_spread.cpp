/*
 * Reduces a list of times to its smallest, middle and largest value by sorting the by-value copy,
 * which leaves the caller's order alone.
 */
#include "tarvix/bench/pass_spread.h"

#include <algorithm>

namespace tarvix {

PassSpread spreadOf(std::vector<double> microseconds) {
    if (microseconds.empty()) {
        return {};
    }
    std::sort(microseconds.begin(), microseconds.end());
    // Five times take element 2; four average elements 1 and 2.
    const std::size_t middle = microseconds.size() / 2;
    const double median = microseconds.size() % 2 == 1
                              ? microseconds[middle]
                              : (microseconds[middle - 1] + microseconds[middle]) / 2;
    return {microseconds.front(), median, microseconds.back()};
}

}  // namespace tarvix
