// Repeated bytes anywhere in a call: within a file, between its workers' buffers, across its
// files, at any offset and any distance. Random bytes repeat no 32 bytes in files of any size
// tarvix writes; two workers with one seed, a file copied into another's place, or a generator
// with a long period do.
//
// The search samples places that the bytes themselves choose, so that a repeat samples the same
// places as its original wherever it stands. A candidate is every byte 0xA7 (one in 256 of random
// bytes); of the candidates of every window of 4080 bytes, the one whose next 8 bytes are the
// smallest is an anchor (winnowing, Schleimer, Wilkerson and Aiken), its key a hash of the 16
// bytes after it.
// A repeat of 4 KiB holds a whole window and so the anchor of its original, unless it holds no
// candidate at all, which random bytes do with a chance of e^-16 (1e-7); about one byte in 2200
// is an anchor. The call's index holds every anchor's key with where it stood last: an anchor
// whose key is there repeats it. It grows with the call up to 2^21 anchors (64 MiB, the anchors of
// 4 GiB): beyond, it keeps only the keys whose top bits are zero, half of them for each doubling
// of the call, and the length of a repeat found for sure doubles with it.
//
// Where the keys of a file's anchors recur in the same file at one distance of at most 1 MiB for
// at least half of them, that distance is the file's period (as the shift search's, for longer
// shifts). Every other repeat is compared byte for byte in the files, and its extent measured.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace verify {

struct Anchor {
    std::uint64_t key = 0;
    std::uint64_t offset = 0;
};

inline constexpr std::uint8_t anchorByte = 0xA7;
inline constexpr std::size_t anchorKeyBytes = 16;
inline constexpr std::uint64_t anchorWindow = 4096 - anchorKeyBytes;

// The anchors at the offsets `from` to `to` of the bytes given, in order. The bytes begin at the
// file's offset `start` and hold, where the file has them, a window and its keys' bytes before
// `from` and behind `to`, which decide about the anchors near them. A stretch that holds far more
// candidates than random bytes do (bytes of one value, a pattern) gives no more than `most` of
// them: it is no random stretch, and the other tests say so.
void collectAnchors(std::span<const std::uint8_t> bytes, std::uint64_t start, std::uint64_t from,
                    std::uint64_t to, std::size_t most, std::vector<Anchor>& into);

// A byte of the call: its file, by the order in which the call's files are checked, and offset.
struct CallPlace {
    std::uint32_t file = 0;
    std::uint64_t offset = 0;
};

// The call's anchors, each with where its key stood last.
class RepeatIndex {
  public:
    static constexpr std::size_t largestTable = std::size_t{1} << 22;

    RepeatIndex();

    // Takes the anchor in; where its key stood before, if it is kept and stood anywhere.
    // Whether it is kept depends on its key alone.
    struct Seen {
        bool kept = false;
        std::optional<CallPlace> before;
    };
    Seen add(std::uint32_t file, const Anchor& anchor);

    // The share of anchors the index keeps: 1, or 2^-k once it has thinned k times.
    double keptShare() const;

  private:
    struct Slot {
        std::uint64_t key = 0;  // 0: empty
        std::uint64_t place = 0;
    };
    bool keeps(std::uint64_t key) const;
    void grow();
    Slot& slotOf(std::uint64_t key);

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    int thinning_ = 0;
};

// A repeat: `bytes` bytes from `offset` of the file are those from `earlier` on.
struct Repeat {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    CallPlace earlier;
};

// Reads bytes of the call's files for the repeats' comparison: the count read, fewer at a file's
// end.
class CallBytes {
  public:
    virtual ~CallBytes() = default;
    virtual std::size_t read(std::uint32_t file, std::uint64_t offset,
                             std::span<std::uint8_t> into) = 0;
};

// One file's anchors, in order, through the call's index: the distances at which they recur, and
// the stretches that repeat earlier bytes.
class FileRepeats {
  public:
    static constexpr std::uint64_t longestPeriod = std::uint64_t{1} << 20;
    static constexpr std::uint64_t fewestComparisons = 64;
    // Repeats shorter than this are not reported; random bytes repeat none of 32 bytes.
    static constexpr std::uint64_t shortestRepeat = 32;

    FileRepeats(RepeatIndex& index, std::uint32_t file) : index_(index), file_(file) {}

    void add(std::span<const Anchor> anchors);

    // The smallest distance of at most longestPeriod at which at least half of the anchors kept
    // that far from the file's start recur, where at least 64 were.
    std::optional<std::uint64_t> period() const;

    // The stretches that repeat earlier bytes, compared in `bytes`, each at most once; those of
    // the file's period left out.
    std::vector<Repeat> repeats(CallBytes& bytes, std::optional<std::uint64_t> period) const;

  private:
    // Anchors that recur at one distance from one earlier file, close together: one repeat.
    struct Stretch {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        std::uint64_t earlierOfFirst = 0;
    };
    struct Source {
        std::uint32_t file = 0;
        std::uint64_t distance = 0;  // the offset less the earlier offset, modulo 2^64
        auto operator<=>(const Source&) const = default;
    };

    RepeatIndex& index_;
    std::uint32_t file_;
    std::uint64_t kept_ = 0;
    // The offsets of the anchors kept within longestPeriod of the start.
    std::vector<std::uint64_t> nearStart_;
    std::map<std::uint64_t, std::uint64_t> recurringAt_;
    std::map<Source, std::vector<Stretch>> stretches_;
    std::size_t stretchCount_ = 0;
};

}  // namespace verify
