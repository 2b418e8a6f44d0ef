#include "tarvix-verify/piece_statistics.h"

#include <algorithm>
#include <cstring>

#include "tarvix-verify/shift_search.h"

namespace verify {
namespace {

// Four times the candidates of random bytes in a piece and the windows around it, and some,
// before a piece counts as no random stretch.
constexpr std::size_t mostCandidates = 4 * (Piece::bytes + 2 * anchorWindow) / 256 + 64;

// The 4 bytes of the start word, then blocks: the first block's offset.
constexpr std::uint64_t firstBlock = fips::startWordBytes;

void countBytes(std::span<const std::uint8_t> bytes, FileByteCounts& counts) {
    for (const std::uint8_t byte : bytes) {
        ++counts[byte];
    }
}

}  // namespace

std::uint64_t pieceCount(std::uint64_t fileSize) {
    return fileSize <= firstBlock + Piece::bytes
               ? 1
               : (fileSize - firstBlock + Piece::bytes - 1) / Piece::bytes;
}

Piece pieceOf(std::uint64_t index, std::uint64_t fileSize) {
    Piece piece;
    piece.start = index == 0 ? 0 : firstBlock + index * Piece::bytes;
    piece.end = std::min(fileSize, firstBlock + (index + 1) * Piece::bytes);
    piece.readFrom = piece.start - std::min(piece.start, Piece::bytesBefore);
    piece.readTo = std::min(fileSize, piece.end + Piece::bytesAfter);
    return piece;
}

PieceFigures figuresOfPiece(const Piece& piece, std::uint64_t fileSize,
                            std::span<const std::uint8_t> read) {
    PieceFigures figures;
    const auto at = [&](std::uint64_t offset) { return read.data() + (offset - piece.readFrom); };
    const std::span<const std::uint8_t> own(at(piece.start), piece.end - piece.start);
    if (own.empty()) {
        return figures;
    }
    figures.first = own.front();
    figures.last = own.back();

    // The blocks that lie wholly in the piece; the start word and a partial block at the file's
    // end are counted, not tested.
    const std::uint64_t testedFrom = std::min(std::max(piece.start, firstBlock), piece.end);
    const std::uint64_t testedTo =
        testedFrom + (piece.end - testedFrom) / fips::blockBytes * fips::blockBytes;
    if (testedTo > testedFrom) {
        fips::Carry carry;
        if (testedFrom == firstBlock) {
            std::memcpy(&carry.previousWord, at(0), sizeof carry.previousWord);
        } else {
            carry = fips::carryBefore(at(testedFrom));
        }
        fips::testBlocks(std::span(at(testedFrom), testedTo - testedFrom), carry, figures.blocks);
    }
    figures.byteCounts = figures.blocks.byteCounts;
    countBytes(std::span(at(piece.start), testedFrom - piece.start), figures.byteCounts);
    countBytes(std::span(at(testedTo), piece.end - testedTo), figures.byteCounts);

    const std::uint64_t pairsFrom = std::max<std::uint64_t>(piece.start, 1) - 1;
    figures.pairProducts = pairProductSum(std::span(at(pairsFrom), piece.end - pairsFrom));

    const std::uint64_t spacing = ShiftSearch::sampleSpacing;
    for (std::uint64_t sample = (piece.start + spacing - 1) / spacing * spacing;
         sample < piece.end && sample + 8 <= fileSize; sample += spacing) {
        figures.sampleShifts.push_back(ShiftSearch::smallestShift(at(sample), sample));
    }

    collectAnchors(read, piece.readFrom, piece.start, piece.end, mostCandidates, figures.anchors);
    return figures;
}

}  // namespace verify
