/* Fixture libraries of the tests of --library: a small working generator (a Weyl sequence mixed
 * by SplitMix64's finaliser) that each library breaks in the one way its FIXTURE_FAULT names, or
 * that leaves a mark when it is loaded.
 *
 * FIXTURE_FAULT: 0 none, 1 a later interface version, 2 no entry function, 3 values of 24 bits,
 * 4 a fill that always fails, 5 a fill that fails after the values of its trial, 6 a fill that
 * crashes after the values of its trial, 7 a fill that writes one value more than asked for, 8
 * the name of one of tarvix's runs, 9 a set_state that takes the words but not the state.
 * FIXTURE_BITS: the width of its values, 8, 16, 32 or 64 (the default): each the low bits of the
 * 64-bit value, so that every width's stream is known from the same state.
 * FIXTURE_MARK: when loaded, the library creates the file that the environment variable
 * TARVIX_FIXTURE_MARK names, so that a test sees whether a program loaded it. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "tarvix/generator.h"

#ifndef FIXTURE_FAULT
#define FIXTURE_FAULT 0
#endif

#ifndef FIXTURE_NAME_SUFFIX
#define FIXTURE_NAME_SUFFIX ""
#endif
#ifndef FIXTURE_BITS
#define FIXTURE_BITS 64
#endif
#define VALUE_TYPE_OF(bits) uint##bits##_t
#define VALUE_TYPE(bits) VALUE_TYPE_OF(bits)

/* More values than the loader's trial asks for in one fill, fewer than a run's MByte holds. */
#define BEYOND_THE_TRIAL 4096u

typedef struct {
    uint64_t counter;
} weyl;

static void* create(uint64_t seed) {
    weyl* generator = malloc(sizeof *generator);
    if (generator != NULL) {
        generator->counter = seed;
    }
    return generator;
}

static void destroy(void* generator) {
    free(generator);
}

static int fill(void* generator, void* values, size_t count) {
#if FIXTURE_FAULT == 4
    (void)generator;
    (void)values;
    (void)count;
    return 1;
#else
#if FIXTURE_FAULT == 5
    if (count > BEYOND_THE_TRIAL) {
        return 1;
    }
#elif FIXTURE_FAULT == 6
    if (count > BEYOND_THE_TRIAL) {
        volatile int* nowhere = NULL;
        *nowhere = 1;
    }
#endif
    weyl* state = generator;
    VALUE_TYPE(FIXTURE_BITS)* out = values;
#if FIXTURE_FAULT == 7
    ++count;
#endif
    for (size_t i = 0; i < count; ++i) {
        uint64_t z = (state->counter += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        out[i] = (VALUE_TYPE(FIXTURE_BITS))(z ^ (z >> 31));
    }
    return 0;
#endif
}

static int get_state(const void* generator, uint64_t* words) {
    words[0] = ((const weyl*)generator)->counter;
    return 0;
}

static int set_state(void* generator, const uint64_t* words) {
#if FIXTURE_FAULT == 9
    (void)generator;
    (void)words;
#else
    ((weyl*)generator)->counter = words[0];
#endif
    return 0;
}

static const tarvix_generator_description description = {
#if FIXTURE_FAULT == 1
    TARVIX_GENERATOR_INTERFACE_VERSION + 1,
#else
    TARVIX_GENERATOR_INTERFACE_VERSION,
#endif
#if FIXTURE_FAULT == 8
    "MT",
#else
    "weyl" FIXTURE_NAME_SUFFIX,
#endif
#if FIXTURE_FAULT == 3
    24,
#else
    FIXTURE_BITS,
#endif
    1,
    create,
    destroy,
    fill,
    get_state,
    set_state,
};

#if FIXTURE_FAULT == 2
/* Under another name than the one tarvix looks for. */
TARVIX_GENERATOR_EXPORT const tarvix_generator_description* generator_entry(void) {
    return &description;
}
#else
const tarvix_generator_description* tarvix_generator_entry(void) {
    return &description;
}
#endif

#ifdef FIXTURE_MARK
__attribute__((constructor)) static void leave_mark(void) {
    const char* mark = getenv("TARVIX_FIXTURE_MARK");
    if (mark != NULL) {
        FILE* file = fopen(mark, "w");
        if (file != NULL) {
            fclose(file);
        }
    }
}
#endif
