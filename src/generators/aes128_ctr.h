#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "generators/abstract_random_number_generator.h"
#include "generators/bulk_reserve.h"

// OpenSSL's cipher context, declared as OpenSSL's own headers declare it.
struct evp_cipher_ctx_st;

namespace generators {

// The key stream of AES-128 in counter mode (OpenSSL's EVP interface, which uses the processor's
// AES instructions where it has them), as 32-bit values: each value is four key-stream bytes,
// read little-endian, so that the values written out are the key stream itself. The counter is
// the whole 128-bit block, counted up big-endian, as NIST SP 800-38A's example does.
//
// Seeding draws eight values from the seed source: four make the key and four the initial counter
// block, each value's bytes little-endian.
//
// Unlike the other generators it owns a resource, OpenSSL's cipher context, which the library
// allocates; a context that cannot be had ends the run (failGeneratorSource).
class Aes128Ctr final : public AbstractRandomNumberGenerator<std::uint32_t> {
  public:
    static constexpr std::size_t blockSize = 16;
    using Key = std::array<unsigned char, 16>;
    using CounterBlock = std::array<unsigned char, 16>;

    Aes128Ctr();
    ~Aes128Ctr() override;
    Aes128Ctr(const Aes128Ctr&) = delete;
    Aes128Ctr& operator=(const Aes128Ctr&) = delete;

    void seed() override;

    // The stream under `key` from the counter block `initialCounter` on.
    void setStream(const Key& key, const CounterBlock& initialCounter);

    std::uint32_t next() override { return reserve_.next<std::uint32_t>(keystream()); }

    void fillValues(std::uint32_t* values, std::int64_t count) {
        reserve_.fill(values, count, keystream());
    }

  private:
    // The reserve's source: the generator's own stream.
    struct Keystream {
        Aes128Ctr* generator;
        void operator()(unsigned char* bytes, std::size_t size) const {
            generator->produce(bytes, size);
        }
    };
    Keystream keystream() { return {this}; }
    void produce(unsigned char* bytes, std::size_t size);

    struct ContextDeleter {
        void operator()(evp_cipher_ctx_st* context) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> context_;
    // As much as one library call of a fill: single draws refill it at the cost per byte of a
    // fill.
    BulkReserve<zeroInputSize, blockSize> reserve_;
};

}  // namespace generators
