#include "tarvix-verify/repetition.h"

#include <algorithm>
#include <cstring>

namespace verify {
namespace {

constexpr std::uint64_t shiftBytes(int shift) {
    return std::uint64_t{8} << shift;
}

// The bytes kept hold the earlier word of every shift for every word still to compare: such a
// word begins at most one piece and 8 bytes before the end of what was seen, its earlier word at
// most the largest shift before it.
constexpr std::uint64_t keptBytes = std::uint64_t{1} << 21;
constexpr std::uint64_t largestPiece = keptBytes / 4;
static_assert(largestPiece + 8 + shiftBytes(RepetitionSearch::shiftCount - 1) <= keptBytes);

}  // namespace

RepetitionSearch::RepetitionSearch() : recent_(keptBytes) {}

void RepetitionSearch::add(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size(), largestPiece);
        addPiece(bytes.first(piece));
        bytes = bytes.subspan(piece);
    }
}

void RepetitionSearch::addPiece(std::span<const std::uint8_t> piece) {
    // Into the kept bytes, which wrap around at their end.
    std::size_t copied = 0;
    while (copied < piece.size()) {
        const std::size_t at = static_cast<std::size_t>((bytesSeen_ + copied) % keptBytes);
        const std::size_t length = std::min(piece.size() - copied, recent_.size() - at);
        std::memcpy(recent_.data() + at, piece.data() + copied, length);
        copied += length;
    }
    bytesSeen_ += piece.size();

    for (; nextSample_ + 8 <= bytesSeen_; nextSample_ += sampleSpacing) {
        const std::uint64_t word = wordAt(nextSample_);
        for (int shift = 0; shift < shiftCount && shiftBytes(shift) <= nextSample_; ++shift) {
            ++compared_[static_cast<std::size_t>(shift)];
            equal_[static_cast<std::size_t>(shift)] +=
                wordAt(nextSample_ - shiftBytes(shift)) == word;
        }
    }
}

// Offsets are multiples of 8 and the kept bytes a multiple of 8 long, so no word wraps around.
std::uint64_t RepetitionSearch::wordAt(std::uint64_t offset) const {
    std::uint64_t word;
    std::memcpy(&word, recent_.data() + offset % keptBytes, sizeof word);
    return word;
}

std::array<RepetitionSearch::Shift, RepetitionSearch::shiftCount> RepetitionSearch::shifts() const {
    std::array<Shift, shiftCount> shifts;
    for (int shift = 0; shift < shiftCount; ++shift) {
        const auto i = static_cast<std::size_t>(shift);
        shifts[i] = {shiftBytes(shift), compared_[i], equal_[i]};
    }
    return shifts;
}

std::optional<std::uint64_t> RepetitionSearch::period() const {
    for (const Shift& shift : shifts()) {
        if (shift.compared >= fewestComparisons && 2 * shift.equal >= shift.compared) {
            return shift.bytes;
        }
    }
    return std::nullopt;
}

}  // namespace verify
