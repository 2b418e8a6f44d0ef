// What every test expects of a run's result line when it cannot know the figures: the average
// best time, the rate with two decimals (always finite, also for a run shorter than a
// millisecond), and the hardware runs' failure counts when any attempt failed. The line end is not
// part of it.
//
// The matching is compiled once, in result_line.cpp: std::regex's templates cost seconds in every
// file that instantiates them, many times that under the sanitizers.
#pragma once

#include <string>

namespace testsupport {

inline const std::string resultLineShape =
    R"( {0,4}\d+ ms, +\d+\.\d\d MByte/s(\(invalid: \d+, exceeded: \d+\))?)";

// True when `text` is one result line, without its line end.
bool isResultLine(const std::string& text);

// `text` with each result line and its line end replaced by `replacement`.
std::string withResultLinesReplaced(const std::string& text, const std::string& replacement);

}  // namespace testsupport
