#include "tarvix-verify/shift_search.h"

#include <emmintrin.h>

#include <bit>
#include <cstring>

namespace verify {

std::uint64_t ShiftSearch::smallestShift(const std::uint8_t* at, std::uint64_t before) {
    const std::uint64_t longest = before < longestShift ? before : longestShift;
    // Sixteen places at a time, those whose first two bytes are the word's: by chance one in
    // 65536, so that nearly every place is passed over in registers.
    const __m128i first = _mm_set1_epi8(static_cast<char>(at[0]));
    const __m128i second = _mm_set1_epi8(static_cast<char>(at[1]));
    std::uint64_t shift = 1;
    for (; shift + 15 <= longest; shift += 16) {
        const std::uint8_t* lowest = at - shift - 15;
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lowest));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lowest + 1));
        auto matches = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
        while (matches != 0) {
            // The highest place is the nearest.
            const int place = 31 - std::countl_zero(matches);
            if (std::memcmp(lowest + place, at, 8) == 0) {
                return shift + 15 - static_cast<std::uint64_t>(place);
            }
            matches &= ~(1u << place);
        }
    }
    for (; shift <= longest; ++shift) {
        if (std::memcmp(at - shift, at, 8) == 0) {
            return shift;
        }
    }
    return 0;
}

void ShiftSearch::addSample(std::uint64_t shift) {
    ++samples_;
    if (shift != 0) {
        ++recurring_[shift];
    }
}

std::uint64_t ShiftSearch::compared(std::uint64_t shift) const {
    // The samples stand at 0, sampleSpacing, ...: those below `shift` are too near the start.
    const std::uint64_t tooNear = (shift + sampleSpacing - 1) / sampleSpacing;
    return samples_ > tooNear ? samples_ - tooNear : 0;
}

std::uint64_t ShiftSearch::recurring(std::uint64_t shift) const {
    const auto found = recurring_.find(shift);
    return found != recurring_.end() ? found->second : 0;
}

std::optional<std::uint64_t> ShiftSearch::period() const {
    for (const auto& [shift, count] : recurring_) {
        const std::uint64_t comparisons = compared(shift);
        if (comparisons >= fewestComparisons && 2 * count >= comparisons) {
            return shift;
        }
    }
    return std::nullopt;
}

}  // namespace verify
