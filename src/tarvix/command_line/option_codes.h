#pragma once

#include <cstdint>

namespace tarvix {

// The parser's results that the option loop acts on: short options by their character, long
// options by the code their entry in the long-option table returns.
enum OptionCode : std::int32_t {
    helpLong = 1,
    noWriteLong = 2,
    noWriteToMemoryLong = 3,
    noBindToCoreLong = 4,
    iterationsLong = 5,
    threadsLong = 6,
    appendLong = 7,
    versionLong = 8,
    skipVendorCheckLong = 9,
    moreGeneratorsLong = 10,
    jsonLong = 11,
    csvLong = 12,
    generatorsLong = 13,
    progressLong = 14,
    detailsLong = 15,
    libraryLong = 16,
    helpQuestion = '?',
    helpShort = 'h',
    iterationsShort = 'i',
    bufferSizeShort = 'n',
    threadsShort = 't',
    verboseShort = 'v',
};

}  // namespace tarvix
