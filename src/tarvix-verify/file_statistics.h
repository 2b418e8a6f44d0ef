// Every statistic of one file, from its pieces' figures added up in order (piece_statistics.h):
// ent's figures and the whole file's bits, rngtest's block tests, the linear complexity of its
// first words, the search for a period and the search for repeats across the call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarvix-verify/byte_figures.h"
#include "tarvix-verify/fips140.h"
#include "tarvix-verify/linear_complexity.h"
#include "tarvix-verify/piece_statistics.h"
#include "tarvix-verify/repeat_search.h"
#include "tarvix-verify/shift_search.h"

namespace verify {

struct FileFigures {
    ByteFigures bytes;
    fips::Counts blocks;
    LinearComplexity complexity;
    // The file's period, where it repeats itself at one distance.
    std::optional<std::uint64_t> period;
    // The stretches that repeat earlier bytes of the call, in the order of their offsets.
    std::vector<Repeat> repeats;
    // The share of anchors that the call's repeat index kept (repeat_search.h).
    double anchorsKept = 1;
};

class FileStatistics {
  public:
    // The file is the `file`-th of the call, whose anchors `index` holds.
    FileStatistics(RepeatIndex& index, std::uint32_t file) : index_(index), repeats_(index, file) {}

    // The next piece's figures.
    void add(const PieceFigures& piece);
    // The linear complexity of the file's first words, at any time.
    void setComplexity(const LinearComplexity& complexity) { complexity_ = complexity; }

    // The figures, once every piece is added; the repeats compared in `bytes`.
    FileFigures figures(CallBytes& bytes) const;

  private:
    RepeatIndex& index_;
    fips::Counts blocks_;
    FileByteCounts byteCounts_{};
    ByteSums sums_;
    LinearComplexity complexity_;
    ShiftSearch shifts_;
    FileRepeats repeats_;
};

// The figures of a file of `bytes`, the only one of its call, tested piece by piece as a file's.
FileFigures figuresOf(std::span<const std::uint8_t> bytes);

}  // namespace verify
