// What every test expects of a run's result line when it cannot know the figures: the average
// best time, the rate with two decimals (always finite, also for a run shorter than a
// millisecond), and the hardware runs' failure counts when any attempt failed. The line end is not
// part of it.
#pragma once

#include <regex>
#include <string>

namespace testsupport {

inline const std::string resultLineShape =
    R"( {0,4}\d+ ms, +\d+\.\d\d MByte/s(\(invalid: \d+, exceeded: \d+\))?)";

// True when `text` is one result line, without its line end.
inline bool isResultLine(const std::string& text) {
    static const std::regex shape(resultLineShape);
    return std::regex_match(text, shape);
}

}  // namespace testsupport
