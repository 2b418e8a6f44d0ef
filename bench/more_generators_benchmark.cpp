// The generators of --more-generators, each filling one 64 MByte buffer through the worker's own
// routine (worker_passes.h), beside the plain use of what it is built on: the library's bulk call
// over the whole buffer, the system call in requests of 64 KiB (and of 256 bytes, as the generator
// asked before), a plain loop of the recurrence, one value after the other. Each generator's
// draw-only pass, one value per element as a worker draws them, follows. Every figure is a best
// pass. Before it measures, the program checks that each plain loop yields the generator's values.
// After the figures it prints the ratios of the times generator / plain loop.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "generators/aes128_ctr.h"
#include "generators/bulk_fill.h"
#include "generators/chacha20.h"
#include "generators/pcg64.h"
#include "generators/system_random.h"
#include "generators/xoshiro256.h"
#include "ratio_reporter.h"
#include "reference_loops.h"
#include "tarvix/common/byte_counts.h"
#include "worker_passes.h"

namespace {

constexpr std::int64_t bufferBytes = 64 * tarvix::bytesPerMByte;

// The one buffer that every benchmark fills, as a run's worker gets its own.
unsigned char* sharedBuffer() {
    static auto* const buffer =
        static_cast<unsigned char*>(reference::touchedBufferAsARunsWorkerGetsIt(bufferBytes));
    return buffer;
}

template <typename T>
T* bufferOf() {
    return reinterpret_cast<T*>(sharedBuffer());
}

template <typename G, bool fill>
void asWorker(benchmark::State& state) {
    reference::timeWorkerPasses<G>(state, bufferOf<typename G::ValueType>(), bufferBytes, fill);
}

// The plain uses of the sources, each writing `bytes` bytes to `out`.
const generators::ChaCha20::Key chachaKey{1, 2, 3, 4, 5, 6, 7, 8};
const generators::ChaCha20::Nonce chachaNonce{9, 10, 11};
const generators::Aes128Ctr::Key aesKey{12, 13, 14, 15};
const generators::Aes128Ctr::CounterBlock aesCounter{16, 17, 18, 19};

void chachaBulkCall(unsigned char* out, std::int64_t bytes) {
    crypto_stream_chacha20_ietf(out, static_cast<unsigned long long>(bytes), chachaNonce.data(),
                                chachaKey.data());
}

struct AesBulkCall {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    AesBulkCall() {
        EVP_EncryptInit_ex(context, EVP_aes_128_ctr(), nullptr, aesKey.data(), aesCounter.data());
    }
    ~AesBulkCall() { EVP_CIPHER_CTX_free(context); }
    // Encrypts the buffer in place: the cost does not depend on what it holds, and from zeros
    // the result is the key stream.
    void operator()(unsigned char* out, std::int64_t bytes) const {
        int written = 0;
        EVP_EncryptUpdate(context, out, &written, out, static_cast<int>(bytes));
    }
};

// Requests of `request` bytes; the buffer is a whole number of them. A request that a signal cuts
// short is asked again for the rest.
void getrandomCalls(unsigned char* out, std::int64_t bytes, std::size_t request) {
    for (unsigned char* const end = out + bytes; out < end; out += request) {
        for (std::size_t done = 0; done < request;) {
            const ssize_t delivered = getrandom(out + done, request - done, 0);
            if (delivered < 0 && errno != EINTR) {
                std::abort();
            }
            done += delivered > 0 ? static_cast<std::size_t>(delivered) : 0;
        }
    }
}

void xoshiroLoop(std::array<std::uint64_t, 4>& state, std::uint64_t* out, std::int64_t count) {
    std::uint64_t s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3];
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint64_t r = s1 * 5;
        out[i] = ((r << 7) | (r >> 57)) * 9;
        const std::uint64_t t = s1 << 17;
        s2 ^= s0;
        s3 ^= s1;
        s1 ^= s2;
        s0 ^= s3;
        s2 ^= t;
        s3 = (s3 << 45) | (s3 >> 19);
    }
    state = {s0, s1, s2, s3};
}

void chachaPlain(benchmark::State& state) {
    reference::timeBestPasses(state, bufferBytes,
                              [] { chachaBulkCall(sharedBuffer(), bufferBytes); });
}

void aesPlain(benchmark::State& state) {
    const AesBulkCall call;
    reference::timeBestPasses(state, bufferBytes, [&] { call(sharedBuffer(), bufferBytes); });
}

template <std::size_t request>
void getrandomPlain(benchmark::State& state) {
    reference::timeBestPasses(state, bufferBytes,
                              [] { getrandomCalls(sharedBuffer(), bufferBytes, request); });
}

void xoshiroPlain(benchmark::State& state) {
    const generators::Xoshiro256StarStar seeded;
    std::array<std::uint64_t, 4> words = seeded.state;
    reference::timeBestPasses(state, bufferBytes, [&] {
        xoshiroLoop(words, bufferOf<std::uint64_t>(), bufferBytes / 8);
    });
}

void pcgPlain(benchmark::State& state) {
    const generators::Pcg64 seeded;
    auto loop = reference::Pcg64Loop::continuing(seeded);
    reference::timeBestPasses(state, bufferBytes,
                              [&] { loop.fill(bufferOf<std::uint64_t>(), bufferBytes / 8); });
}

// A plain loop only stands for a generator if it yields the generator's values.
bool sameValues(const char* name, const std::vector<unsigned char>& generator,
                const std::vector<unsigned char>& plain) {
    if (generator != plain) {
        std::cerr << "The plain loop of " << name << " does not yield the generator's values.\n";
        return false;
    }
    return true;
}

template <typename G>
std::vector<unsigned char> filledBy(G& generator, std::int64_t count) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) *
                                     sizeof(typename G::ValueType));
    generators::fillValuesFrom(generator, reinterpret_cast<typename G::ValueType*>(bytes.data()),
                               count);
    return bytes;
}

bool plainLoopsMatchGenerators() {
    constexpr std::int64_t bytes = 40000 * 8;
    std::vector<unsigned char> plain(bytes, 0);

    generators::ChaCha20 chacha;
    chacha.setStream(chachaKey, chachaNonce);
    chachaBulkCall(plain.data(), bytes);
    bool match = sameValues("ChaCha20", filledBy(chacha, bytes / 4), plain);

    generators::Aes128Ctr aes;
    aes.setStream(aesKey, aesCounter);
    std::fill(plain.begin(), plain.end(), 0);
    AesBulkCall{}(plain.data(), bytes);
    match = sameValues("AES-128-CTR", filledBy(aes, bytes / 4), plain) && match;

    generators::Xoshiro256StarStar xoshiro;
    std::array<std::uint64_t, 4> words = xoshiro.state;
    xoshiroLoop(words, reinterpret_cast<std::uint64_t*>(plain.data()), bytes / 8);
    match = sameValues("xoshiro256**", filledBy(xoshiro, bytes / 8), plain) && match;

    // An odd count, so that the fill's lanes end before its last values.
    generators::Pcg64 pcg;
    auto pcgLoop = reference::Pcg64Loop::continuing(pcg);
    pcgLoop.fill(reinterpret_cast<std::uint64_t*>(plain.data()), bytes / 8 - 1);
    plain.resize(bytes - 8);
    match = sameValues("PCG64", filledBy(pcg, bytes / 8 - 1), plain) && match;
    return match;
}

void registerBenchmarks() {
    using reference::registerManuallyTimed;
    registerManuallyTimed("getrandom/generator", asWorker<generators::SystemRandom, true>);
    registerManuallyTimed("getrandom/plain loop", getrandomPlain<65536>);
    registerManuallyTimed("getrandom/plain loop of 256-byte requests", getrandomPlain<256>);
    registerManuallyTimed("ChaCha20/generator", asWorker<generators::ChaCha20, true>);
    registerManuallyTimed("ChaCha20/plain loop", chachaPlain);
    registerManuallyTimed("AES-128-CTR/generator", asWorker<generators::Aes128Ctr, true>);
    registerManuallyTimed("AES-128-CTR/plain loop", aesPlain);
    registerManuallyTimed("xoshiro256**/generator", asWorker<generators::Xoshiro256StarStar, true>);
    registerManuallyTimed("xoshiro256**/plain loop", xoshiroPlain);
    registerManuallyTimed("PCG64/generator", asWorker<generators::Pcg64, true>);
    registerManuallyTimed("PCG64/plain loop", pcgPlain);
    registerManuallyTimed("getrandom/draw-only", asWorker<generators::SystemRandom, false>);
    registerManuallyTimed("ChaCha20/draw-only", asWorker<generators::ChaCha20, false>);
    registerManuallyTimed("AES-128-CTR/draw-only", asWorker<generators::Aes128Ctr, false>);
    registerManuallyTimed("xoshiro256**/draw-only",
                          asWorker<generators::Xoshiro256StarStar, false>);
    registerManuallyTimed("PCG64/draw-only", asWorker<generators::Pcg64, false>);
}

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0 || !plainLoopsMatchGenerators()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerBenchmarks();
    reference::RatioReporter reporter(
        {{"getrandom/generator", "getrandom/plain loop"},
         {"getrandom/generator", "getrandom/plain loop of 256-byte requests"},
         {"ChaCha20/generator", "ChaCha20/plain loop"},
         {"AES-128-CTR/generator", "AES-128-CTR/plain loop"},
         {"xoshiro256**/generator", "xoshiro256**/plain loop"},
         {"PCG64/generator", "PCG64/plain loop"}},
        reference::RatioReporter::Time::real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
