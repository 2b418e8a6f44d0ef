#include "tarvix-verify/repeat_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace verify {
namespace {

// SplitMix64's finaliser: every bit of the key depends on every bit of the bytes.
std::uint64_t mixed(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

std::uint64_t keyOf(const std::uint8_t* bytes) {
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, bytes, sizeof low);
    std::memcpy(&high, bytes + 8, sizeof high);
    const std::uint64_t key = mixed(low ^ mixed(high + 0x9E3779B97F4A7C15));
    return key != 0 ? key : 1;  // 0 marks an empty slot
}

constexpr int fileBits = 16;
constexpr int offsetBits = 64 - fileBits;

std::uint64_t packed(CallPlace place) {
    return std::uint64_t{place.file} << offsetBits | place.offset;
}

CallPlace unpacked(std::uint64_t place) {
    return {static_cast<std::uint32_t>(place >> offsetBits),
            place & ((std::uint64_t{1} << offsetBits) - 1)};
}

// Anchors of offsets beyond what a slot holds (2^48, 256 TiB) are not taken.
bool fits(std::uint32_t file, std::uint64_t offset) {
    return file < (1u << fileBits) && offset < (std::uint64_t{1} << offsetBits);
}

// Stretches of one distance closer than this are one repeat; random bytes have an anchor every
// 256 bytes, and a thinned index one every few KiB.
constexpr std::uint64_t stretchGap = std::uint64_t{1} << 20;
// Enough for any real finding; a file of countless repeats has shown what it is by then.
constexpr std::size_t mostStretches = 4096;

}  // namespace

void collectAnchors(std::span<const std::uint8_t> bytes, std::uint64_t start, std::uint64_t from,
                    std::uint64_t to, std::size_t most, std::vector<Anchor>& into) {
    // The candidates from a window before `from` to a window behind `to`: those that decide
    // whether one in between is chosen. Compared by the 8 bytes after them, which order them as
    // well as their keys do, and cost a load; only the chosen ones' keys are made.
    struct Candidate {
        std::uint64_t order;
        std::uint64_t offset;
    };
    thread_local std::vector<Candidate> candidates;
    thread_local std::vector<std::size_t> rising;
    thread_local std::vector<std::uint64_t> smallerBefore;
    candidates.clear();
    const std::uint8_t* const first = bytes.data();
    const std::uint8_t* at = first + (from - start - std::min(from - start, anchorWindow));
    const std::uint8_t* const stop =
        first + std::min<std::uint64_t>(to - start + anchorWindow,
                                        bytes.size() - std::min(bytes.size(), anchorKeyBytes));
    while (at < stop && candidates.size() < most) {
        at = static_cast<const std::uint8_t*>(
            std::memchr(at, anchorByte, static_cast<std::size_t>(stop - at)));
        if (at == nullptr) {
            break;
        }
        std::uint64_t order;
        std::memcpy(&order, at + 1, sizeof order);
        candidates.push_back({order, start + static_cast<std::uint64_t>(at - first)});
        ++at;
    }
    // The nearest candidate that comes first in order on either side, by a stack of candidates
    // in rising order. A window of anchorWindow places that holds a candidate and neither of
    // those has it as its first: it is chosen.
    constexpr std::uint64_t none = ~std::uint64_t{0};
    const std::size_t count = candidates.size();
    smallerBefore.assign(count, none);
    rising.clear();
    for (std::size_t i = 0; i < count; ++i) {
        while (!rising.empty() && candidates[rising.back()].order >= candidates[i].order) {
            rising.pop_back();
        }
        if (!rising.empty()) {
            smallerBefore[i] = candidates[rising.back()].offset;
        }
        rising.push_back(i);
    }
    rising.clear();
    const std::size_t firstChosen = into.size();
    for (std::size_t i = count; i-- > 0;) {
        while (!rising.empty() && candidates[rising.back()].order >= candidates[i].order) {
            rising.pop_back();
        }
        const Candidate& candidate = candidates[i];
        if (candidate.offset >= from && candidate.offset < to &&
            (rising.empty() || smallerBefore[i] == none ||
             candidates[rising.back()].offset - smallerBefore[i] > anchorWindow)) {
            into.push_back({keyOf(first + (candidate.offset - start) + 1), candidate.offset});
        }
        rising.push_back(i);
    }
    std::reverse(into.begin() + static_cast<std::ptrdiff_t>(firstChosen), into.end());
}

RepeatIndex::RepeatIndex() : slots_(std::size_t{1} << 16) {}

bool RepeatIndex::keeps(std::uint64_t key) const {
    return thinning_ == 0 || (key >> (64 - thinning_)) == 0;
}

RepeatIndex::Slot& RepeatIndex::slotOf(std::uint64_t key) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(key) & mask;; at = (at + 1) & mask) {
        if (slots_[at].key == key || slots_[at].key == 0) {
            return slots_[at];
        }
    }
}

// Half full: twice the slots while the table may grow, else half the keys.
void RepeatIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    if (old.size() < largestTable) {
        slots_.assign(old.size() * 2, Slot{});
    } else {
        slots_.assign(old.size(), Slot{});
        ++thinning_;
    }
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.key != 0 && keeps(slot.key)) {
            slotOf(slot.key) = slot;
            ++used_;
        }
    }
}

RepeatIndex::Seen RepeatIndex::add(std::uint32_t file, const Anchor& anchor) {
    if (!keeps(anchor.key) || !fits(file, anchor.offset)) {
        return {};
    }
    Slot& slot = slotOf(anchor.key);
    Seen seen{true, std::nullopt};
    if (slot.key != 0) {
        seen.before = unpacked(slot.place);
        slot.place = packed({file, anchor.offset});
        return seen;
    }
    slot = {anchor.key, packed({file, anchor.offset})};
    if (++used_ > slots_.size() / 2) {
        grow();
    }
    return seen;
}

double RepeatIndex::keptShare() const {
    return std::ldexp(1.0, -thinning_);
}

void FileRepeats::add(std::span<const Anchor> anchors) {
    for (const Anchor& anchor : anchors) {
        const RepeatIndex::Seen seen = index_.add(file_, anchor);
        if (!seen.kept) {
            continue;
        }
        ++kept_;
        if (anchor.offset < longestPeriod) {
            nearStart_.push_back(anchor.offset);
        }
        if (!seen.before) {
            continue;
        }
        const CallPlace earlier = *seen.before;
        const std::uint64_t distance = anchor.offset - earlier.offset;
        if (earlier.file == file_ && distance <= longestPeriod) {
            ++recurringAt_[distance];
        }
        std::vector<Stretch>& stretches = stretches_[{earlier.file, distance}];
        if (!stretches.empty() && anchor.offset - stretches.back().last <= stretchGap) {
            stretches.back().last = anchor.offset;
        } else if (stretchCount_ < mostStretches) {
            stretches.push_back({anchor.offset, anchor.offset, earlier.offset});
            ++stretchCount_;
        }
    }
}

std::optional<std::uint64_t> FileRepeats::period() const {
    for (const auto& [distance, count] : recurringAt_) {
        const auto tooNear = static_cast<std::uint64_t>(
            std::lower_bound(nearStart_.begin(), nearStart_.end(), distance) - nearStart_.begin());
        const std::uint64_t comparisons = kept_ - tooNear;
        if (comparisons >= fewestComparisons && 2 * count >= comparisons) {
            return distance;
        }
    }
    return std::nullopt;
}

namespace {

// How far the bytes before `later` and `earlier` agree, going backwards: the count of equal bytes,
// at most `most`.
class Comparison {
  public:
    Comparison(CallBytes& bytes, std::uint32_t laterFile, std::uint32_t earlierFile)
        : bytes_(bytes), laterFile_(laterFile), earlierFile_(earlierFile) {}

    std::uint64_t equalBefore(std::uint64_t later, std::uint64_t earlier) {
        std::uint64_t equal = 0;
        while (later > 0 && earlier > 0) {
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::uint64_t>({piece, later, earlier}));
            const std::size_t a = read(laterFile_, later - length, laterPiece_, length);
            const std::size_t b = read(earlierFile_, earlier - length, earlierPiece_, length);
            if (a != length || b != length) {
                return equal;
            }
            std::size_t same = 0;
            while (same < length &&
                   laterPiece_[length - 1 - same] == earlierPiece_[length - 1 - same]) {
                ++same;
            }
            equal += same;
            if (same < length) {
                return equal;
            }
            later -= length;
            earlier -= length;
        }
        return equal;
    }

    std::uint64_t equalFrom(std::uint64_t later, std::uint64_t earlier) {
        std::uint64_t equal = 0;
        while (true) {
            const std::size_t a = read(laterFile_, later, laterPiece_, piece);
            const std::size_t b = read(earlierFile_, earlier, earlierPiece_, piece);
            const std::size_t length = std::min(a, b);
            const auto differs = std::mismatch(laterPiece_.begin(), laterPiece_.begin() + length,
                                               earlierPiece_.begin());
            const auto same = static_cast<std::size_t>(differs.first - laterPiece_.begin());
            equal += same;
            if (same < piece) {
                return equal;
            }
            later += piece;
            earlier += piece;
        }
    }

  private:
    static constexpr std::size_t piece = 65536;

    std::size_t read(std::uint32_t file, std::uint64_t offset, std::array<std::uint8_t, piece>& to,
                     std::size_t length) {
        return bytes_.read(file, offset, std::span(to).first(length));
    }

    CallBytes& bytes_;
    std::uint32_t laterFile_;
    std::uint32_t earlierFile_;
    std::array<std::uint8_t, piece> laterPiece_{};
    std::array<std::uint8_t, piece> earlierPiece_{};
};

}  // namespace

std::vector<Repeat> FileRepeats::repeats(CallBytes& bytes,
                                         std::optional<std::uint64_t> period) const {
    // Bytes that repeat several earlier copies are one repeat, of the copy measured first; the
    // stretches within a repeat measured before are not measured again, so that no file's bytes
    // are read more than a few times over.
    std::map<std::uint64_t, std::uint64_t> measured;  // from offset to end
    const auto withinMeasured = [&](std::uint64_t offset) {
        const auto after = measured.upper_bound(offset);
        return after != measured.begin() && std::prev(after)->second > offset;
    };
    std::vector<Repeat> found;
    for (const auto& [source, stretches] : stretches_) {
        if (period && source.file == file_ && source.distance % *period == 0) {
            continue;
        }
        auto comparison = std::make_unique<Comparison>(bytes, file_, source.file);
        for (const Stretch& stretch : stretches) {
            if (withinMeasured(stretch.first)) {
                continue;
            }
            const std::uint64_t before =
                comparison->equalBefore(stretch.first, stretch.earlierOfFirst);
            const std::uint64_t after =
                comparison->equalFrom(stretch.first, stretch.earlierOfFirst);
            if (before + after >= shortestRepeat) {
                const std::uint64_t offset = stretch.first - before;
                found.push_back(
                    {offset, before + after, {source.file, stretch.earlierOfFirst - before}});
                measured[offset] = std::max(measured[offset], offset + before + after);
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Repeat& a, const Repeat& b) { return a.offset < b.offset; });
    return found;
}

}  // namespace verify
