/*
 * Matches the whole text against one pattern, and replaces every hit of a second pattern that also
 * takes the line's newline.
 */
#include "support/result_line.h"

#include <regex>

namespace testsupport {

bool isResultLine(const std::string& text) {
    static const std::regex shape(resultLineShape);
    return std::regex_match(text, shape);
}

std::string withResultLinesReplaced(const std::string& text, const std::string& replacement) {
    static const std::regex resultLine(resultLineShape + "\n");
    return std::regex_replace(text, resultLine, replacement);
}

}  // namespace testsupport
