// libsodium's ChaCha20 key stream call for LD_PRELOAD, reporting failure (-1) on every call and
// writing nothing, as a library that cannot serve the request would.
#include <sodium.h>

extern "C" int crypto_stream_chacha20_ietf_xor_ic(
    unsigned char* /*out*/, const unsigned char* /*in*/, unsigned long long /*length*/,
    const unsigned char* /*nonce*/, uint32_t /*firstBlock*/, const unsigned char* /*key*/) {
    return -1;
}
