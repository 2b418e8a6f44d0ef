/*
 * Runs the additional generators one after another with the same thread count and settings, and
 * collects their results in run order. The seed runs come last, so leaving them out only shortens
 * the end of the vector.
 */
#include "tarvix/driver/more_generators.h"

#include "generators/hardware_rng_support.h"
#include "generators/hardware_seed_support.h"
#include "tarvix/bench/benchmark_run.h"
#include "tarvix/bench/more_benchmark_runs.h"
#include "tarvix/driver/settings.h"

namespace tarvix {

bool seedRunsTakePlace() {
    // The vendor rule comes first: when it refuses, hardwareSeedReported is not asked.
    return generators::vendorTrusted(settings.vendorCheck) && generators::hardwareSeedReported();
}

std::vector<RunResult> runMoreGenerators(std::int32_t threadCount, const RunSettings& run) {
    std::vector<RunResult> results;
    results.push_back(runBenchmark<generators::SystemRandom>(threadCount, run));
#if TARVIX_CIPHER_GENERATORS
    results.push_back(runBenchmark<generators::ChaCha20>(threadCount, run));
    results.push_back(runBenchmark<generators::Aes128Ctr>(threadCount, run));
#endif
    results.push_back(runBenchmark<generators::Xoshiro256StarStar>(threadCount, run));
    results.push_back(runBenchmark<generators::Pcg64>(threadCount, run));
    // One answer covers the three widths, so the result holds either all of them or none.
    if (seedRunsTakePlace()) {
        results.push_back(runBenchmark<generators::TarvixSeed16>(threadCount, run));
        results.push_back(runBenchmark<generators::TarvixSeed32>(threadCount, run));
        results.push_back(runBenchmark<generators::TarvixSeed64>(threadCount, run));
    }
    return results;
}

}  // namespace tarvix
