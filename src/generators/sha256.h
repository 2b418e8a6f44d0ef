// SHA-256 (FIPS 180-4), the hash by which a result file names the library of a generator of the
// user's own and tarvix-verify knows it again. Written here because the Windows build has no
// library that offers it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace generators {

class Sha256 {
  public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();

    // Takes the next bytes of the message, in pieces of any size.
    void add(std::span<const std::uint8_t> bytes);

    // The digest of everything added; the hash is used up by it.
    Digest finish();

  private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingBytes_ = 0;
    std::uint64_t messageBytes_ = 0;
};

// The digest as 64 lower-case hexadecimal digits, as sha256sum shows it.
std::string hexDigest(const Sha256::Digest& digest);

}  // namespace generators
