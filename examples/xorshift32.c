/* xorshift32: Marsaglia's xorshift generator with the shifts 13, 17 and 5 (Xorshift RNGs, 2003),
 * 32-bit values, as a generator of one's own for tarvix (include/tarvix/generator.h).
 *
 * Linux:   cc -shared -fPIC -O2 -I include -o libxorshift32.so examples/xorshift32.c
 * Windows: x86_64-w64-mingw32-gcc -shared -O2 -I include -o xorshift32.dll examples/xorshift32.c
 *
 * Its one word of state is the last value; a state of 0 would stay 0 for ever, so no seed and no
 * recorded state may give it. Fast and small, and weak: its bits are linear in those of the
 * state, which tarvix-verify's linear complexity finds at once. */
#include <stdint.h>
#include <stdlib.h>

#include "tarvix/generator.h"

typedef struct {
    uint32_t state;
} xorshift32;

static void* create(uint64_t seed) {
    xorshift32* generator = malloc(sizeof *generator);
    if (generator != NULL) {
        /* All 64 bits of the seed count; the one state that never changes is avoided. */
        const uint32_t folded = (uint32_t)seed ^ (uint32_t)(seed >> 32);
        generator->state = folded != 0 ? folded : 0x6D2B79F5u;
    }
    return generator;
}

static void destroy(void* generator) {
    free(generator);
}

static int fill(void* generator, void* values, size_t count) {
    uint32_t x = ((xorshift32*)generator)->state;
    uint32_t* out = values;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = x;
    }
    ((xorshift32*)generator)->state = x;
    return 0;
}

static int get_state(const void* generator, uint64_t* words) {
    words[0] = ((const xorshift32*)generator)->state;
    return 0;
}

static int set_state(void* generator, const uint64_t* words) {
    if (words[0] == 0 || words[0] > UINT32_MAX) {
        return 1;
    }
    ((xorshift32*)generator)->state = (uint32_t)words[0];
    return 0;
}

static const tarvix_generator_description description = {
    TARVIX_GENERATOR_INTERFACE_VERSION,
    "xorshift32",
    32,
    1,
    create,
    destroy,
    fill,
    get_state,
    set_state,
};

const tarvix_generator_description* tarvix_generator_entry(void) {
    return &description;
}
