// What the runs show on the console, as the tests expect it: each run's label field, the status
// texts that overwrite each other in place, and its result line, whose figures no test can know
// and which is therefore compared masked.
#pragma once

#include <string>
#include <vector>

#include "support/expected_runs.h"
#include "support/result_line.h"

namespace testsupport {

// "  " + the label left-aligned in 18 columns + " ": where a run's line begins.
inline std::string labelField(const std::string& label) {
    return "  " + label + std::string(label.size() < 18 ? 18 - label.size() : 0, ' ') + " ";
}

// Each result line of `output` as "<result>\n": its times and rates differ from run to run.
inline std::string withResultsMasked(const std::string& output) {
    return withResultLinesReplaced(output, "<result>\n");
}

// The console bytes of one run, its result line masked: its label, the status texts,
// "Schreiben ..." once per worker whose buffer goes to a file (`writes`), and the result line.
inline std::string runText(const std::string& labelField, int writes) {
    std::string text = labelField + "Warm-up ..." + std::string(11, '\b') + "Generieren ..." +
                       std::string(14, '\b');
    for (int i = 0; i < writes; ++i) {
        text += "Schreiben ..." + std::string(13, '\b');
    }
    return text + "<result>\n";
}

// The console bytes of `runs` with `threads` workers each, `writes` false when no file is
// written.
inline std::string runsText(const std::vector<ExpectedRun>& runs, int threads, bool writes) {
    std::string text;
    for (const ExpectedRun& run : runs) {
        text += runText(labelField(run.label), writes && !run.fileName.empty() ? threads : 0);
    }
    return text;
}

}  // namespace testsupport
