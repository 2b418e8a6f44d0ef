// Every statistic of one file, gathered in one pass over its bytes in order: ent's figures,
// rngtest's block tests and the search for repetitions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tarvix-verify/byte_figures.h"
#include "tarvix-verify/fips140.h"
#include "tarvix-verify/repetition.h"

namespace verify {

struct FileFigures {
    ByteFigures bytes;
    fips::Counts blocks;
    // The file's period, where it repeats itself.
    std::optional<std::uint64_t> period;
};

class FileStatistics {
  public:
    // The file's next bytes, in two parts that may run side by side, each on a thread of its own:
    // the block tests, the slowest part, and the rest.
    void addToBlockTests(std::span<const std::uint8_t> bytes) { blocks_.add(bytes); }
    void addToSums(std::span<const std::uint8_t> bytes) {
        sums_.add(bytes);
        repetitions_.add(bytes);
    }
    void add(std::span<const std::uint8_t> bytes) {
        addToBlockTests(bytes);
        addToSums(bytes);
    }

    FileFigures figures() const {
        return {sums_.figures(blocks_.byteCounts()), blocks_.counts(), repetitions_.period()};
    }

  private:
    ByteSums sums_;
    fips::BlockStream blocks_;
    RepetitionSearch repetitions_;
};

}  // namespace verify
