// A run outside a call, as the tests make one: no call holds its file, so the run opens and
// closes the file itself, with the lines and exit code a call would have for each failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "generators/catalogue_entry.h"
#include "platform/output_file.h"
#include "tarvix/bench/benchmark_run.h"
#include "tarvix/common/program_failures.h"
#include "tarvix/plan/run_table.h"

namespace testsupport {

// Opens the file of `generator` (none when it has none or the run writes no files), ending the
// program before changing a byte of it when it cannot be opened or another program is writing
// it; hands it to `measure`; closes it, ending the program when that fails.
inline tarvix::RunResult withOwnFile(
    const generators::CatalogueEntry& generator, const tarvix::RunSettings& run,
    const std::function<tarvix::RunResult(platform::OutputFile* file)>& measure) {
    platform::OutputFile file;
    if (!generator.fileName.empty() && run.writeToFile) {
        tarvix::failUnlessOpened(file.open(std::string(generator.fileName), run.append),
                                 generator.fileName);
    }
    const tarvix::RunResult result = measure(file.isOpen() ? &file : nullptr);
    if (!file.closeAndConfirmWrites()) {
        tarvix::failWriting(generator.fileName);
    }
    return result;
}

// The benchmark run of generator class G under `generator`'s names, on its own.
template <typename G>
tarvix::RunResult runBenchmarkOnItsOwn(const generators::CatalogueEntry& generator,
                                       std::int32_t threadCount, const tarvix::RunSettings& run,
                                       tarvix::RunObserver* observer = nullptr) {
    return withOwnFile(generator, run, [&](platform::OutputFile* file) {
        return tarvix::runBenchmark<G>(generator, file, threadCount, run, observer);
    });
}

// The run of a row of the program's table, on its own.
inline tarvix::RunResult runOnItsOwn(const tarvix::RunRow& row, std::int32_t threadCount,
                                     const tarvix::RunSettings& run) {
    return withOwnFile(row, run,
                       [&](platform::OutputFile* file) { return row.run(threadCount, run, file); });
}

}  // namespace testsupport
