// A file's statistics are gathered in pieces of 100 FIPS blocks (250,000 bytes; the first piece
// also holds the 4 bytes before the first block), each on its own while its bytes are in the
// processor's cache, many side by side; their figures are then added up in order
// (file_statistics.h). A piece also reads what lies just before and after it in the file: the
// bytes that its block tests, its products of neighbours, its shift search and its anchors take
// from there. Only the linear complexity of the file's first words is not a piece's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarvix-verify/byte_figures.h"
#include "tarvix-verify/fips140.h"
#include "tarvix-verify/repeat_search.h"

namespace verify {

struct Piece {
    static constexpr std::uint64_t blocks = 100;
    static constexpr std::uint64_t bytes = blocks * fips::blockBytes;
    // What a piece reads around its bytes.
    static constexpr std::uint64_t bytesBefore = 4096;
    static constexpr std::uint64_t bytesAfter = anchorWindow + anchorKeyBytes;

    // The piece's bytes in the file.
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    // What it reads of a file of `fileSize` bytes.
    std::uint64_t readFrom = 0;
    std::uint64_t readTo = 0;
};

std::uint64_t pieceCount(std::uint64_t fileSize);
Piece pieceOf(std::uint64_t index, std::uint64_t fileSize);

struct PieceFigures {
    fips::BlockTally blocks;
    // Every byte's value of the piece, in blocks or not.
    FileByteCounts byteCounts{};
    // Of the pairs whose second byte is in the piece.
    std::uint64_t pairProducts = 0;
    std::uint8_t first = 0;
    std::uint8_t last = 0;
    // The shift search's samples in the piece, in order, each with its smallest shift.
    std::vector<std::uint64_t> sampleShifts;
    std::vector<Anchor> anchors;
};

// The figures of `piece` of a file of `fileSize` bytes, whose bytes `read` are those the piece
// reads.
PieceFigures figuresOfPiece(const Piece& piece, std::uint64_t fileSize,
                            std::span<const std::uint8_t> read);

}  // namespace verify
