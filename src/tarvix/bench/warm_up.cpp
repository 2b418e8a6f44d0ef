/*
 * Spins for a count that a program seam may override; the volatile accesses keep the compiler from
 * dropping the loop.
 */
#include "tarvix/bench/warm_up.h"

#include "tarvix/common/program_seams.h"

namespace tarvix {

std::uint64_t warmUpIncrementsOfARun() {
    return programSeams().warmUpIncrements.value_or(fullWarmUpIncrements);
}

void warmUp(std::uint64_t increments) {
    volatile std::uint64_t counter = 0;
    for (std::uint64_t i = 0; i < increments; ++i) {
        counter = counter + 1;
    }
}

}  // namespace tarvix
