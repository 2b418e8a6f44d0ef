/*
 * Tells the user on standard error what a call is about to do: its runs, the data they write and
 * keep on each file system, the likely duration, and the command-line words that were not taken as
 * given. announcePlan first puts samples into the estimate, then groups the run files by file
 * system, and planLines makes the text from both without measuring or printing. The samples have
 * to come first, because durationLine only adds up what the estimate holds. The estimate is the
 * caller's, so the samples stay in it afterwards.
 */
#include "tarvix/driver/plan_announcement.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>

#include "platform/console.h"
#include "tarvix/bench/pass_sample.h"
#include "tarvix/command_line/settings.h"
#include "tarvix/common/byte_counts.h"
#include "tarvix/common/program_failures.h"
#include "tarvix/driver/progress_display.h"
#include "tarvix/plan/planned_files.h"

namespace tarvix {
namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view several) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : several);
}

// "a", "a und b", "a, b und c".
std::string enumerated(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? "" : i + 1 == items.size() ? " und " : ", ";
        text += items[i];
    }
    return text;
}

std::string mbyte(std::uint64_t bytes) {
    // The byte counts come from saturating sums and can reach the largest unsigned value, which a
    // plain cast to the signed type would turn into -1.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return megabytes(static_cast<std::int64_t>(std::min(bytes, largest))) + " MByte";
}

std::string runsLine(const CallPlan& plan) {
    std::string counts;
    for (const std::int32_t count : plan.threadCounts) {
        counts += (counts.empty() ? "" : ", ") + std::to_string(count);
    }
    // Five runs with the thread counts 1 and 4 begin "Plan: 5 Läufe × 2 Thread-Zahlen (1, 4) = 10
    // Läufe".
    std::string line =
        "Plan: " + counted(plan.runs.size(), "Lauf", "Läufe") + " × " +
        counted(plan.threadCounts.size(), "Thread-Zahl", "Thread-Zahlen") + " (" + counts +
        ") = " + counted(plan.runs.size() * plan.threadCounts.size(), "Lauf", "Läufe") +
        ", je Thread " +
        counted(static_cast<std::size_t>(plan.run.iterations), "Durchgang", "Durchgänge") +
        " über " + std::to_string(plan.bufferMbyte) + " MByte";
    if (!plan.run.writeToMemory) {
        line += ", nur erzeugt, nicht im Speicher abgelegt";
    }
    return line;
}

std::vector<std::string> filesLines(const std::vector<FileSystemShare>& shares) {
    if (shares.empty()) {
        return {"Plan: keine Dateien mit Zufallszahlen"};
    }
    std::vector<std::string> lines;
    for (const FileSystemShare& share : shares) {
        const std::string files =
            counted(static_cast<std::size_t>(share.files), "Datei", "Dateien");
        // Devices and pipes share one entry, so the line names only the first of them when there
        // are several. No kept bytes are given, as such a target holds no file.
        if (!share.onFileSystem) {
            lines.push_back("Plan: " + mbyte(share.writtenBytes) + " in " + files +
                            (share.files == 1 ? ", die ein Gerät oder eine Pipe ist: "
                                              : ", die Geräte oder Pipes sind, zuerst ") +
                            share.firstFile);
            continue;
        }
        lines.push_back("Plan: " + mbyte(share.writtenBytes) + " in " + files +
                        " auf dem Dateisystem von " + share.firstFile + ", davon bleiben " +
                        mbyte(share.keptBytes));
    }
    return lines;
}

// The generators whose runs take more than half of `total`, the longest first; none when that
// takes half of the generators or more, so that no one stands out.
std::vector<std::string> dominatingRuns(const std::map<const RunRow*, double>& secondsByRow,
                                        double total, double& theirSeconds) {
    std::vector<std::pair<const RunRow*, double>> rows(secondsByRow.begin(), secondsByRow.end());
    std::ranges::sort(rows, [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> names;
    theirSeconds = 0;
    for (const auto& [row, seconds] : rows) {
        // Tested before a run is added, so the one that crosses the half is still named. With 60,
        // 30, 10 and 5 of 105 seconds, the first is added, and 120 > 105 ends the loop at the
        // second.
        if (theirSeconds * 2 > total) {
            break;
        }
        names.emplace_back(row->name);
        theirSeconds += seconds;
    }
    // One name out of four passes, as 2 < 4. With one or two generators a single name is already
    // half, so nothing is named. theirSeconds keeps its sum even then; the caller reads it only
    // when there are names.
    if (names.size() * 2 >= rows.size()) {
        return {};
    }
    return names;
}

std::string durationLine(const CallTimeEstimate& estimate) {
    Estimate total;
    std::map<const RunRow*, double> secondsByRow;
    bool writes = false;
    for (std::size_t i = 0; i < estimate.runCount(); ++i) {
        // Every run carries the preparation as well as its passes, so the shares compared in
        // dominatingRuns include it.
        Estimate run = estimate.preparation();
        run += estimate.passes(i);
        total += run;
        // A generator that comes up for several thread counts gathers its seconds under one entry,
        // and so is named once.
        secondsByRow[estimate.row(i)] += run.seconds;
        writes = writes || estimate.bytesToWrite(i) > 0;
    }
    // An incomplete total of 0.4 seconds rounds to 0 and is reported as unknown; a complete one of
    // the same size is still given as a duration.
    if (std::llround(total.seconds) <= 0 && !total.complete) {
        return "Plan: Dauer unbekannt";
    }
    std::string line = "Plan: Dauer " + std::string(total.complete ? "etwa " : "") +
                       estimateText(total) + " nach einer Probe je Generator";
    if (writes) {
        line += ", dazu das Schreiben der Dateien";
    }
    double theirSeconds = 0;
    const auto names = dominatingRuns(secondsByRow, total.seconds, theirSeconds);
    if (!names.empty()) {
        line += "; davon " + durationText(theirSeconds) + " in " + enumerated(names);
    }
    return line;
}

std::string quoted(const std::string& word) {
    return "\"" + word + "\"";
}

// A value as the user would type it: quoted only where it is empty or holds a blank.
std::string asTyped(const std::string& text) {
    // Without the quotes an empty value would vanish from the line, and one with a blank would
    // look like two words.
    return text.empty() || text.find_first_of(" \t") != std::string::npos ? quoted(text) : text;
}

std::vector<std::string> deviationLines(const CommandLineDeviations& deviations) {
    std::vector<std::string> lines;
    if (!deviations.ignoredWords.empty()) {
        std::vector<std::string> words;
        std::ranges::transform(deviations.ignoredWords, std::back_inserter(words), quoted);
        lines.push_back("Plan: ungelesen, da keine Optionen: " + enumerated(words));
    }
    if (deviations.droppedThreadCounts > 0) {
        lines.push_back("Plan: ungelesen: " +
                        counted(static_cast<std::size_t>(deviations.droppedThreadCounts),
                                "Thread-Zahl", "Thread-Zahlen") +
                        " nach den ersten " + std::to_string(Settings::maxThreadCounts));
    }
    for (const ReplacedValue& value : deviations.replacedValues) {
        const std::string given = value.option + " " + asTyped(value.text);
        // The number at the end is the value the call really uses, whichever of the two wordings
        // introduces it.
        lines.push_back("Plan: " + given +
                        (value.byDefault ? " ergibt den Standardwert " : " zählt als ") +
                        std::to_string(value.used));
    }
    return lines;
}

}  // namespace

std::vector<FileSystemShare> fileSystemShares(const CallPlan& plan,
                                              const FileSystemOf& fileSystemOf) {
    std::vector<FileSystemShare> shares;
    // keys[i] is the file system of shares[i], and both grow together. The empty key compares
    // equal to itself, so all files without a file system fall into one share.
    std::vector<std::optional<std::uint64_t>> keys;
    // What an emptied file holds at the end is its last run, not its largest: with counts 4 and 1
    // and a buffer of 100 bytes, 100 bytes stay although 400 were written before. back() needs at
    // least one thread count in the plan.
    const std::uint64_t lastRunBytes =
        saturatingProduct(static_cast<std::uint64_t>(plan.threadCounts.back()),
                          static_cast<std::uint64_t>(plan.run.bufferSize));
    for (const PlannedFile& file : plannedFiles(plan)) {
        if (file.role != FileRole::runData) {
            continue;
        }
        const auto key = fileSystemOf(file.name);
        auto found = std::ranges::find(keys, key);
        if (found == keys.end()) {
            keys.push_back(key);
            shares.push_back({file.name, key.has_value()});
            // push_back may have moved the keys and made the old iterator invalid, so it is taken
            // anew.
            found = keys.end() - 1;
        }
        FileSystemShare& share = shares[static_cast<std::size_t>(found - keys.begin())];
        ++share.files;
        share.writtenBytes = saturatingSum(share.writtenBytes, file.allRunsBytes);
        // A file that is appended to keeps the bytes of all its runs, so written and kept grow
        // alike.
        share.keptBytes =
            saturatingSum(share.keptBytes, file.append ? file.allRunsBytes : lastRunBytes);
    }
    return shares;
}

void samplePlannedRuns(const CallPlan& plan, CallTimeEstimate& estimate) {
    estimate.takePreparationSample(sampleWarmUpSeconds());
    for (const RunRow* row : plan.runs) {
        // One sample per generator serves all thread counts. A row that yields none is left out
        // instead of being entered as 0 seconds.
        if (const auto secondsPerByte = row->sampledSecondsPerByte(plan.run)) {
            estimate.takeSample(row, *secondsPerByte);
        }
    }
}

std::vector<std::string> planLines(const CallPlan& plan, const CallTimeEstimate& estimate,
                                   const std::vector<FileSystemShare>& shares) {
    std::vector<std::string> lines{runsLine(plan)};
    // The loop keeps the returned vector alive until it ends, so its strings can be moved out.
    for (std::string& line : filesLines(shares)) {
        lines.push_back(std::move(line));
    }
    lines.push_back(durationLine(estimate));
    for (std::string& line : deviationLines(plan.deviations)) {
        lines.push_back(std::move(line));
    }
    return lines;
}

void announcePlan(const CallPlan& plan, CallFiles& files, CallTimeEstimate& estimate) {
    samplePlannedRuns(plan, estimate);
    const auto shares = fileSystemShares(plan, [&files](const std::string& name) {
        const platform::OutputFile* file = files.runFile(name);
        // Only regular files have a file system here; the empty result sends everything else to
        // the share for devices and pipes.
        if (file == nullptr || !file->isRegularFile()) {
            return std::optional<std::uint64_t>();
        }
        // A file system that does not say which it is counts as one of its own.
        const auto room = file->room();
        // All files without an answer share the key 0. It is still a value, so they are listed as
        // regular files with their kept bytes.
        return std::optional<std::uint64_t>(room ? room->fileSystem : 0);
    });
    for (const std::string& line : planLines(plan, estimate, shares)) {
        platform::printLine(std::cerr, line);
    }
}

}  // namespace tarvix
