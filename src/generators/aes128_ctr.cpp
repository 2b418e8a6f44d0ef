/*
 * Makes the key stream by encrypting zeros, since counter mode XORs its input with the stream. The
 * context holds key and counter between calls, so successive calls of produce continue one stream,
 * and setStream starts another. A failed library call goes to failGeneratorSource.
 */
#include "generators/aes128_ctr.h"

#include <openssl/evp.h>

#include <algorithm>

#include "generators/generator_failure.h"
#include "generators/seed_bytes.h"

namespace generators {
namespace {
constexpr std::string_view libraryName = "OpenSSL (AES-128-CTR)";
// Bytes per library call: as many as the zeros that the call encrypts into the key stream.
constexpr std::size_t bytesPerCall = zeroInputSize;

}  // namespace

void Aes128Ctr::ContextDeleter::operator()(evp_cipher_ctx_st* context) const {
    EVP_CIPHER_CTX_free(context);
}

Aes128Ctr::Aes128Ctr() : context_(EVP_CIPHER_CTX_new()) {
    if (!context_) {
        failGeneratorSource(libraryName);
    }
    seed();
}

Aes128Ctr::~Aes128Ctr() = default;

void Aes128Ctr::seed() {
    // Key first, then counter, in separate statements: as arguments of one call, their draws could
    // happen in either order.
    const Key key = seedBytes<std::tuple_size_v<Key>>();
    const CounterBlock counter = seedBytes<std::tuple_size_v<CounterBlock>>();
    setStream(key, counter);
}

void Aes128Ctr::setStream(const Key& key, const CounterBlock& initialCounter) {
    if (EVP_EncryptInit_ex(context_.get(), EVP_aes_128_ctr(), nullptr, key.data(),
                           initialCounter.data()) != 1) {
        failGeneratorSource(libraryName);
    }
    // Bytes left over from the previous stream must not be handed out under the new key.
    reserve_ = {};
}

void Aes128Ctr::produce(unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const std::size_t chunk = std::min(size, bytesPerCall);
        int written = 0;
        if (EVP_EncryptUpdate(context_.get(), bytes, &written, zeroInput.data(),
                              static_cast<int>(chunk)) != 1 ||
            written != static_cast<int>(chunk)) {
            failGeneratorSource(libraryName);
        }
        bytes += chunk;
        size -= chunk;
    }
}

}  // namespace generators
