/*
 * Turns the warnings that weakFigureWarnings finds in a record into the German lines for the
 * console. warningLines sorts them into groups by kind, and lineOf words one line per group,
 * calling a remedy helper where the advice depends on the runs or on the machine's load. The
 * groups hold pointers into the list of warnings, so that list must stay alive and unchanged until
 * the last line is built. A warning carries no link to its run: the helpers find the run again by
 * its benchmark name.
 */
#include "tarvix/results/warning_groups.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tarvix/results/weak_figures.h"

namespace tarvix {
namespace {

// One kind with its warnings. groupsOf makes a group only when it has a warning to put in, so
// lineOf may take the front one unchecked.
struct Group {
    std::string kind;
    std::vector<const WeakFigureWarning*> warnings;
};

// Searches the groups in turn instead of using a sorted map, which would lose the order in which
// the kinds first appear.
std::vector<Group> groupsOf(const std::vector<WeakFigureWarning>& warnings) {
    std::vector<Group> groups;
    for (const WeakFigureWarning& warning : warnings) {
        auto group =
            std::ranges::find_if(groups, [&](const Group& g) { return g.kind == warning.kind; });
        if (group == groups.end()) {
            groups.push_back({warning.kind, {}});
            // push_back may have moved the groups, which makes the old iterator invalid; the new
            // group is the last one.
            group = groups.end() - 1;
        }
        group->warnings.push_back(&warning);
    }
    return groups;
}

// "3 Läufen: MCG/threads:1 (1.000 ms), PCG64/threads:1 (2.500 ms)".
std::string runList(const Group& group) {
    // Counting warnings counts runs here, since a run earns at most one warning of each kind.
    std::string list = std::to_string(group.warnings.size()) +
                       (group.warnings.size() == 1 ? " Lauf: " : " Läufen: ");
    for (std::size_t i = 0; i < group.warnings.size(); ++i) {
        const WeakFigureWarning& warning = *group.warnings[i];
        list += (i == 0 ? "" : ", ") + warning.benchmark + " (" + warning.figure + ")";
    }
    return list;
}

// The first run with this name, or null when there is none; runs that share a name are all
// answered with the first. The pointer leads into the record.
const RunResult* runNamed(const MeasurementRecord& record, const std::string& benchmark) {
    const auto run = std::ranges::find_if(
        record.runs, [&](const RunResult& r) { return benchmarkName(r) == benchmark; });
    return run != record.runs.end() ? &*run : nullptr;
}

// The buffer size that lifts the shortest pass of every run of the group beyond the threshold,
// if the passes grow with their buffers: a power of two, so that it reads as a choice rather
// than as a measurement. None when a run's shortest pass was too short to be measured.
std::string largerBufferRemedy(const MeasurementRecord& record, const Group& group) {
    // Starting at 1 keeps the advice from falling below the buffer size that was given.
    double factor = 1;
    for (const WeakFigureWarning* warning : group.warnings) {
        const RunResult* run = runNamed(record, warning->benchmark);
        // A shortest pass of zero would divide by zero below, and one such run leaves the whole
        // group without a figure.
        if (run == nullptr || run->passMicroseconds.minUs <= 0) {
            return "größere Puffer (-n).";
        }
        // The run that needs the most growth decides: shortest passes of 1000 and 2500 µs ask for
        // factors of 20 and 8, and 20 stays.
        factor = std::max(factor, shortestTrustedPassUs / run->passMicroseconds.minUs);
    }
    const double wanted =
        std::ceil(static_cast<double>(record.settings.asGiven.bufferMbyte) * factor);
    // The limit keeps the cast below in range and the next power of two at no more than 2^30,
    // which a 32-bit signed integer still holds. Being negated, the test would turn away a NaN as
    // well.
    if (!(wanted < static_cast<double>(std::numeric_limits<std::int32_t>::max() / 2))) {
        return "größere Puffer (-n).";
    }
    // With -n 1 and a factor of 20, wanted is 20 and the advice is -n 32.
    const auto mbyte = std::bit_ceil(static_cast<std::uint32_t>(wanted));
    return "größere Puffer, etwa -n " + std::to_string(mbyte) + ".";
}

// True as soon as one run of the group also has a short_pass warning; runs are matched by
// benchmark name.
bool alsoShort(const Group& group, const std::vector<Group>& groups) {
    const auto shortPasses =
        std::ranges::find_if(groups, [](const Group& g) { return g.kind == "short_pass"; });
    if (shortPasses == groups.end()) {
        return false;
    }
    return std::ranges::any_of(group.warnings, [&](const WeakFigureWarning* warning) {
        return std::ranges::any_of(shortPasses->warnings, [&](const WeakFigureWarning* other) {
            return other->benchmark == warning->benchmark;
        });
    });
}

// Short passes spread for a reason of their own: the first pass lays out the buffer's pages,
// which weighs the more, the shorter the pass.
std::string quietMachineRemedy(const MeasurementRecord& record, bool shortPassesAmongThem) {
    std::string remedy = "auf einem ruhigen Rechner wiederholen";
    // Without load averages the remedy leaves the load out, since front() needs an element.
    if (!record.machine.loadAverage.empty()) {
        char load[32];
        std::snprintf(load, sizeof load, "%.2f", record.machine.loadAverage.front());
        remedy += std::string(" (Last bei Beginn ") + load + ")";
    }
    if (shortPassesAmongThem) {
        remedy += "; bei Durchgängen unter " + shortestTrustedPassText() +
                  " zudem größere Puffer (-n), da der erste Durchgang die Seiten seines Puffers "
                  "erst anlegt";
    }
    return remedy + ".";
}

std::string fewerThreadsRemedy(const MeasurementRecord& record, const Group& group) {
    // The maximum stands for "no run found". Otherwise the smallest count wins, so that the advice
    // suits every run found: 8 and 2 allowed processors give "höchstens 2 Threads".
    std::uint32_t processors = std::numeric_limits<std::uint32_t>::max();
    for (const WeakFigureWarning* warning : group.warnings) {
        if (const RunResult* run = runNamed(record, warning->benchmark)) {
            processors = std::min(processors, run->allowedProcessors);
        }
    }
    const std::string most = processors != std::numeric_limits<std::uint32_t>::max()
                                 ? "höchstens " + std::to_string(processors) + " Threads (-t)"
                                 : "weniger Threads (-t)";
    return most + ", oder dem Aufruf mehr Prozessoren erlauben (taskset).";
}

std::string lineOf(const MeasurementRecord& record, const Group& group,
                   const std::vector<Group>& groups) {
    // The machine's kinds occur at most once per record, so the first warning's figure speaks for
    // its whole group. The governor's figure brings its own quotation marks.
    const WeakFigureWarning& first = *group.warnings.front();
    if (group.kind == "frequency_governor") {
        return "Der Frequenzregler ist " + first.figure +
               ", nicht \"performance\": der Takt kann sich während der Läufe ändern. Abhilfe: "
               "den Regler \"performance\" wählen (cpupower frequency-set -g performance).";
    }
    if (group.kind == "hypervisor") {
        return "Ein Hypervisor ist vorhanden: andere Gäste können den Läufen Rechenzeit nehmen. "
               "Abhilfe: ohne Hypervisor messen, sonst die Zahlen als ungefähr lesen.";
    }
    if (group.kind == "short_pass") {
        return "Der kürzeste Durchgang dauerte weniger als " + shortestTrustedPassText() +
               ", ganze Millisekunden sind grobe Stufen, bei " + runList(group) +
               ". Abhilfe: " + largerBufferRemedy(record, group);
    }
    if (group.kind == "pass_spread") {
        return "Der längste Durchgang dauerte über " + tolerablePassSpreadText() +
               " länger als der kürzeste, der Lauf wurde gestört, bei " + runList(group) +
               ". Abhilfe: " + quietMachineRemedy(record, alsoShort(group, groups));
    }
    if (group.kind == "threads_beyond_cpus") {
        return "Mehr Threads als erlaubte Prozessoren, die Threads teilen sich Prozessoren und "
               "wechseln einander ab, bei " +
               runList(group) + ". Abhilfe: " + fewerThreadsRemedy(record, group);
    }
    // A kind without its German text yet still names its runs.
    return group.kind + " bei " + runList(group) + ".";
}

}  // namespace

std::vector<std::string> warningLines(const MeasurementRecord& record) {
    const auto warnings = weakFigureWarnings(record);
    std::vector<std::string> lines;
    const auto groups = groupsOf(warnings);
    // Each line is given all groups, because the remedy for pass_spread depends on which runs
    // short_pass names.
    for (const Group& group : groups) {
        lines.push_back("Warnung: " + lineOf(record, group, groups));
    }
    return lines;
}

}  // namespace tarvix
