// Every statistic of one file, gathered in one pass over its bytes in order: ent's figures,
// rngtest's block tests and the search for repetitions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <thread>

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
    // The file's next bytes. The block tests, the slowest part, run on threads of their own
    // beside the rest.
    void add(std::span<const std::uint8_t> bytes) {
        std::jthread blockTests([this, bytes] { blocks_.add(bytes); });
        sums_.add(bytes);
        repetitions_.add(bytes);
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
