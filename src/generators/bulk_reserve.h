#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace generators {

// Zeros for the cipher calls to encrypt: the key stream is the encryption of zeros. Small enough
// to stay in the second-level cache while a call reads it, so that a fill costs no clearing pass.
inline constexpr std::size_t zeroInputSize = 64 * 1024;
inline constexpr std::array<unsigned char, zeroInputSize> zeroInput{};

// The values of a generator whose source writes bytes in bulk: a key stream, or the system's
// random source. Single draws take their bytes from a reserve that the source refills whole;
// a fill takes what the reserve still holds, has the source write every whole unit straight into
// the caller's buffer, and takes the rest from a refilled reserve. Either way the values are the
// source's bytes in order, so a fill delivers exactly what as many single draws would.
//
// `produce(bytes, size)` must write the source's next `size` bytes; `size` is always a multiple
// of UnitBytes, the amount the source can hand out without losing its place.
template <std::size_t ReserveBytes, std::size_t UnitBytes>
class BulkReserve {
    static_assert(ReserveBytes % UnitBytes == 0 && ReserveBytes % sizeof(std::uint64_t) == 0);

  public:
    template <typename T, typename Produce>
    T next(Produce&& produce) {
        if (position_ == ReserveBytes) {
            refill(produce);
        }
        T value;
        std::memcpy(&value, bytes_.data() + position_, sizeof value);
        position_ += sizeof value;
        return value;
    }

    template <typename T, typename Produce>
    void fill(T* values, std::int64_t count, Produce&& produce) {
        auto* out = reinterpret_cast<unsigned char*>(values);
        std::size_t size = static_cast<std::size_t>(count) * sizeof(T);
        if (size == 0) {
            return;
        }

        const std::size_t reserved = std::min(size, ReserveBytes - position_);
        std::memcpy(out, bytes_.data() + position_, reserved);
        position_ += reserved;
        out += reserved;
        size -= reserved;

        const std::size_t whole = size - size % UnitBytes;
        if (whole > 0) {
            produce(out, whole);
            out += whole;
            size -= whole;
        }

        if (size > 0) {
            refill(produce);
            std::memcpy(out, bytes_.data(), size);
            position_ = size;
        }
    }

  private:
    template <typename Produce>
    void refill(Produce& produce) {
        produce(bytes_.data(), ReserveBytes);
        position_ = 0;
    }

    std::array<unsigned char, ReserveBytes> bytes_;
    // Bytes of the reserve already handed out; all of them until the first draw.
    std::size_t position_ = ReserveBytes;
};

}  // namespace generators
