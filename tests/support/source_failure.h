// What a generator's source failure says: the line that ends the run.
#pragma once

#include <functional>
#include <string>

#include "generators/generator_failure.h"

namespace testsupport {

// The line of the source failure that `draw` meets, or "no failure".
inline std::string sourceFailureLine(const std::function<void()>& draw) {
    try {
        draw();
    } catch (const generators::GeneratorSourceFailure& failure) {
        return failure.what();
    }
    return "no failure";
}

}  // namespace testsupport
