/*
 * Busy-loops on the calling thread until `increments` is reached; zero returns at once.
 */
#include "tarvix/bench/warm_up.h"

namespace tarvix {

void warmUp(std::uint64_t increments) {
    volatile std::uint64_t counter = 0;
    for (std::uint64_t i = 0; i < increments; ++i) {
        counter = counter + 1;
    }
}

}  // namespace tarvix
