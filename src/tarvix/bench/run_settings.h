#pragma once

#include <cstdint>

namespace tarvix {

// What a run reads of the program's settings. The driver hands it to every run, with the buffer
// size already in bytes; a run and its workers never change it.
struct RunSettings {
    std::int64_t bufferSize = 0;  // bytes per worker
    std::int32_t iterations = 1;  // timed passes per worker, at least 1
    bool writeToFile = true;
    bool writeToMemory = true;
    bool append = false;
    bool bindToCore = true;
    // Whether the workers keep every pass's time for the result files.
    bool keepPassTimes = false;
};

}  // namespace tarvix
