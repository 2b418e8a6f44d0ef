// The files that a call writes, as its plan decides them: the run files of the runs that take
// place (when files are written at all) and the result files of --json and --csv.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarvix/plan/call_plan.h"

namespace tarvix {

enum class FileRole { runData, json, csv };

struct PlannedFile {
    std::string name;
    FileRole role = FileRole::runData;
    // Whether the runs append to it (--append) rather than empty it.
    bool append = false;
    // What the runs write to a run file: the bytes of its largest run, and of all its runs
    // together. Zero for the result files, whose size the plan does not know.
    std::uint64_t largestRunBytes = 0;
    std::uint64_t allRunsBytes = 0;
};

// In the order in which the call takes them before its first run: the run files in run order,
// each once however many runs write it, then the --json file, then the --csv file.
std::vector<PlannedFile> plannedFiles(const CallPlan& plan);

// The name as the user knows it, for the program's lines: "mwc.dat", "--json r.json".
std::string describedName(const PlannedFile& file);

}  // namespace tarvix
