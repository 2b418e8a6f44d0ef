// The findings in the two forms a user reads: one German line per file on the console, and the
// same findings as JSON for tools, with English keys.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarvix-verify/file_check.h"
#include "tarvix-verify/json_value.h"

namespace verify {

// One file's line, without its newline.
std::string consoleLine(const FileReport& report);

// ent's way of giving a chance as a percentage: two decimals, and below 0.01 % or above
// 99.99 % only that.
std::string entPercentage(double chance);

// A file of the call: checked, or the line that says why it could not be.
struct FileOutcome {
    std::string name;
    std::variant<FileReport, std::string> result;
};

struct Findings {
    // None for a stream's file, which has no result file.
    std::optional<std::string> resultsFile;
    std::string directory;
    std::vector<FileOutcome> files;

    bool passed() const;
};

json::Value findingsDocument(const Findings& findings);

}  // namespace verify
