// The warnings about weak figures as --details shows them, in German: each kind once, with the
// runs it concerns and what helps, so that 49 warnings of 25 runs read as a few lines that say
// what to change.
#pragma once

#include <string>
#include <vector>

#include "tarvix/results/measurement_record.h"

namespace tarvix {

// One "Warnung: ..." line per kind of warning of the record (weak_figures.h), in the order in
// which the kinds first appear: what the kind means, for the runs' kinds their count and names,
// each with its figure, then "Abhilfe: " and the remedy. None for a record without warnings.
std::vector<std::string> warningLines(const MeasurementRecord& record);

}  // namespace tarvix
