/*
 * Adds up the figures of a file's pieces and draws the file's statistics from the totals. Pieces
 * go through add in file order, because the first and last byte and the repeat search depend on
 * it; figures then reads the totals without changing them. figuresOf takes the same path for bytes
 * held in memory, with a repeat index of its own.
 */
#include "tarvix-verify/file_statistics.h"

#include <algorithm>
#include <cstring>

namespace verify {

void FileStatistics::add(const PieceFigures& piece) {
    blocks_.add(piece.blocks.counts);
    std::uint64_t bytes = 0;
    for (std::size_t value = 0; value < byteCounts_.size(); ++value) {
        byteCounts_[value] += piece.byteCounts[value];
        bytes += piece.byteCounts[value];
    }
    // A piece without bytes must not overwrite the first and last byte.
    if (bytes == 0) {
        return;
    }
    if (sums_.bytes == 0) {
        sums_.first = piece.first;
    }
    sums_.last = piece.last;
    sums_.bytes += bytes;
    sums_.pairProducts += piece.pairProducts;
    for (const std::uint64_t shift : piece.sampleShifts) {
        shifts_.addSample(shift);
    }
    repeats_.add(piece.anchors);
}

FileFigures FileStatistics::figures(CallBytes& bytes) const {
    FileFigures figures;
    figures.bytes = sums_.figures(byteCounts_);
    figures.blocks = blocks_;
    figures.complexity = complexity_;
    // The shift search goes first; the repeats' period counts only where it finds none. The result
    // is settled before the repeats, which take it as input.
    const auto shortPeriod = shifts_.period();
    figures.period = shortPeriod ? shortPeriod : repeats_.period();
    figures.repeats = repeats_.repeats(bytes, figures.period);
    figures.anchorsKept = index_.keptShare();
    return figures;
}

namespace {

class BytesInMemory final : public CallBytes {
  public:
    explicit BytesInMemory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t read(std::uint32_t, std::uint64_t offset, std::span<std::uint8_t> into) override {
        if (offset >= bytes_.size()) {
            return 0;
        }
        // With 10 bytes, a read of 4 at offset 8 copies 2; the check above keeps this subtraction
        // from wrapping.
        const std::size_t count =
            std::min<std::size_t>(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(into.data(), bytes_.data() + offset, count);
        return count;
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

FileFigures figuresOf(std::span<const std::uint8_t> bytes) {
    RepeatIndex index;
    FileStatistics statistics(index, 0);
    for (std::uint64_t i = 0; i < pieceCount(bytes.size()); ++i) {
        const Piece piece = pieceOf(i, bytes.size());
        statistics.add(figuresOfPiece(
            piece, bytes.size(), bytes.subspan(piece.readFrom, piece.readTo - piece.readFrom)));
    }
    statistics.setComplexity(linearComplexityOf(bytes));
    BytesInMemory source(bytes);
    return statistics.figures(source);
}

}  // namespace verify
