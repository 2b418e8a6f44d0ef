#include "generators/seed.h"

#include "generators/generator_failure.h"
#include "generators/hardware_rng_support.h"
#include "platform/processor.h"
#include "platform/system_info.h"
#include "platform/timer.h"

namespace generators {

std::uint32_t seedSourceValue() {
    if (hardwareRngSupported()) {
        // The carry flag is not examined: a draw the processor marks invalid leaves 0, and that
        // 0 is a seed like any other.
        std::uint32_t value = 0;
        platform::hardwareRandom32(value);
        return value;
    }

    platform::OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    platform::GetVersionExA(&version);
    // Compared as reported numbers, not as a version order: 6.1 to 6.3 pass, 10.0 does not.
    if (version.dwMajorVersion > 5 && version.dwMinorVersion >= 1) {
        // A failed draw leaves 0, and every worker seeded with it would produce the same values:
        // no seed at all ends the run instead.
        unsigned int value = 0;
        if (platform::rand_s(&value) != 0) {
            failSeedSource();
        }
        return value;
    }

    return platform::GetTickCount();
}

}  // namespace generators
