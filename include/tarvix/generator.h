/* tarvix/generator.h: a random-number generator of one's own, for tarvix.
 *
 * A shared library (a .so on Linux, a .dll on Windows) that exports the one function
 * tarvix_generator_entry is a generator that tarvix measures beside its own runs
 * (tarvix --library FILE), whose file tarvix-verify proves (tarvix-verify --library FILE). The
 * function returns the description below; tarvix reads it once, checks it and tries the
 * generator on a few values before its first run, and refuses a library that is not one with its
 * reason.
 *
 * The contract:
 *
 * - interface_version is TARVIX_GENERATOR_INTERFACE_VERSION of the header the library was built
 *   with. It comes first, so that a later version of the interface may change everything after
 *   it and tarvix still tells which version a library was written for.
 * - name: 1 to 32 characters of a-z, A-Z, 0-9, "_" and "-", the first a letter or a digit. It is
 *   the run's label and, with ".dat", its file; a name of one of tarvix's runs or of a Windows
 *   device (con, nul, com1, ...) is refused, in any case.
 * - value_bits: 8, 16, 32 or 64, the width of every value the fill stores.
 * - state_words: how many 64-bit words get_state and set_state take, at most
 *   TARVIX_GENERATOR_MOST_STATE_WORDS; 0 when the generator records no state, and then both are
 *   null.
 * - create makes a new generator, seeded from the 64 bits it is given, and returns it; null when
 *   it cannot. Every seed must give a working generator. tarvix makes one generator per worker
 *   thread and uses each on that thread alone, while other workers use theirs at the same time:
 *   generators may share nothing that changes. destroy releases one that create made; tarvix
 *   calls it once for each, after its last use.
 * - fill stores the generator's next `count` values at `values` (count >= 1, the memory aligned
 *   for the values and owned by tarvix), in the machine's byte order, and returns 0. The values
 *   are those of the generator's one stream: filling 1000 values at once gives the same as 1 and
 *   then 999. Any other result says that the generator could not deliver: tarvix ends the run
 *   without a result and with exit code 1, and writes none of its values. fill may not write
 *   beyond the count values.
 * - get_state writes the state_words words from which the generator's next value is made, and
 *   returns 0; set_state gives a generator those words, and returns 0, after which it continues
 *   the stream from where get_state was called. set_state returns anything else, changing
 *   nothing, for words that no state of the generator could have given. tarvix records each
 *   worker's state before its first pass in its result file (--json), and tarvix-verify, given
 *   the same library, makes the stream anew from it and compares it with the file.
 *
 * The library's code runs in the program: a library that crashes ends the call as an interruption
 * does (the runs before it stay whole in their files and the result files).
 *
 * Compiles as C and as C++. */
#ifndef TARVIX_GENERATOR_H
#define TARVIX_GENERATOR_H

#include <stddef.h>
#include <stdint.h>

#define TARVIX_GENERATOR_INTERFACE_VERSION 1u
#define TARVIX_GENERATOR_MOST_STATE_WORDS 16384u
#define TARVIX_GENERATOR_ENTRY_NAME "tarvix_generator_entry"

/* Exported from the library, whatever visibility the rest of it has. */
#if defined(_MSC_VER) || defined(__MINGW32__) || defined(__CYGWIN__)
#define TARVIX_GENERATOR_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define TARVIX_GENERATOR_EXPORT __attribute__((visibility("default")))
#else
#define TARVIX_GENERATOR_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tarvix_generator_description {
    uint32_t interface_version;
    const char* name;
    uint32_t value_bits;
    uint32_t state_words;
    void* (*create)(uint64_t seed);
    void (*destroy)(void* generator);
    int (*fill)(void* generator, void* values, size_t count);
    int (*get_state)(const void* generator, uint64_t* words);
    int (*set_state)(void* generator, const uint64_t* words);
} tarvix_generator_description;

/* The library's one entry: its description, which stays valid while the library is loaded. */
typedef const tarvix_generator_description* (*tarvix_generator_entry_function)(void);
TARVIX_GENERATOR_EXPORT const tarvix_generator_description* tarvix_generator_entry(void);

#ifdef __cplusplus
}
#endif

#endif
