/*
 * Fills a buffer request by request from the system's random source; a refusal ends the run.
 */
#include "generators/system_random.h"

#include <algorithm>

#include "generators/generator_failure.h"

namespace generators {

void SystemRandom::produce(unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        // Only the last request can be shorter than requestSize.
        const std::size_t request = std::min(size, requestSize);
        if (!platform::systemRandomBytes(bytes, request)) {
            failGeneratorSource("Die Zufallsquelle des Systems");
        }
        bytes += request;
        size -= request;
    }
}

}  // namespace generators
