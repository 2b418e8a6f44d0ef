#include "generators/hardware_seed_support.h"

#include <cstdint>

#include "platform/processor.h"

namespace generators {
namespace {
constexpr std::uint32_t extendedFeaturesLeaf = 7;
constexpr std::uint32_t hardwareSeedBit = 1u << 18;
}  // namespace

bool hardwareSeedReported() {
    // A leaf beyond the highest one answers with another leaf's data on some processors, so leaf
    // 7 is read only where leaf 0 names it.
    if (platform::cpuid(0, 0).eax < extendedFeaturesLeaf) {
        return false;
    }
    return (platform::cpuid(extendedFeaturesLeaf, 0).ebx & hardwareSeedBit) != 0;
}

}  // namespace generators
