/*
 * Turns a call's record into console lines in two passes: every run first becomes a row of
 * finished text while the column widths grow to fit, and only then are the rows padded into lines.
 * Whether any run shared processors is settled before the first row, since it changes the text of
 * every best-rate cell. The note on the mark and the warnings follow the table and do not affect
 * its widths.
 */
#include "tarvix/results/details_table.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "tarvix/results/warning_groups.h"

namespace tarvix {
namespace {

struct Column {
    const char* header;
    bool leftAligned;
};

// The order here is the order of the cells in rowOf, which fills them by position: a column moved
// or added here needs the same change there.
constexpr std::array<Column, 7> columns{{
    {"Threads", false},
    {"Lauf", true},
    {"bester µs", false},
    {"Median µs", false},
    {"längster µs", false},
    {"MByte/s bester", false},
    {"MByte/s Ergebnis", false},
}};
constexpr std::string_view columnGap = "  ";

using Row = std::array<std::string, columns.size()>;

std::string fixed(double number, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, number);
    return text;
}

// The characters a cell takes on the console: UTF-8 sequences count once.
std::size_t displayWidth(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "längster µs" holds 13
    // bytes but counts as 11.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The mark of a best-pass rate that no memory delivered: the threads of its run took turns on
// their processors, so their best passes did not run at the same time.
constexpr std::string_view sharedProcessorsMark = "*";

bool sharedProcessors(const RunResult& run) {
    // A processor count of 0 leaves the run unmarked; with 4 allowed, 8 threads are marked and 4
    // are not.
    return run.allowedProcessors != 0 &&
           static_cast<std::uint32_t>(run.threadCount) > run.allowedProcessors;
}

// `marks`: whether any row of the table is marked, so that the unmarked rates keep their digits
// in line with the marked ones.
Row rowOf(const RunResult& run, std::int64_t bufferMbyte, bool marks) {
    const PassSpread& passes = run.passMicroseconds;
    const bool timed = passes.minUs > 0;
    std::string bestRate = timed ? fixed(bestPassMegabytesPerSecond(run, bufferMbyte), 2) : "-";
    if (marks) {
        bestRate += sharedProcessors(run) ? sharedProcessorsMark : " ";
    }
    return {std::to_string(run.threadCount),
            std::string(run.generator.label),
            fixed(passes.minUs, 1),
            fixed(passes.medianUs, 1),
            fixed(passes.maxUs, 1),
            bestRate,
            fixed(run.rate, 2)};
}

std::string lineOf(const Row& row, const std::array<std::size_t, columns.size()>& widths) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Each width must be at least that of its cell, as detailsLines ensures; the subtraction
        // is unsigned and would wrap to a huge padding otherwise.
        const std::string padding(widths[i] - displayWidth(row[i]), ' ');
        line += i == 0 ? "" : std::string(columnGap);
        line += columns[i].leftAligned ? row[i] + padding : padding + row[i];
    }
    return line;
}

}  // namespace

double bestPassMegabytesPerSecond(const RunResult& run, std::int64_t bufferMbyte) {
    if (run.passMicroseconds.minUs <= 0) {
        return 0;
    }
    // The factor 1e-6 turns microseconds into seconds: 100 MByte in 50000 µs with 4 threads give
    // 100 / 0.05 * 4 = 8000 MByte/s.
    return static_cast<double>(bufferMbyte) / (run.passMicroseconds.minUs * 1e-6) * run.threadCount;
}

std::vector<std::string> detailsLines(const MeasurementRecord& record) {
    Row header;
    std::array<std::size_t, columns.size()> widths{};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        header[i] = columns[i].header;
        widths[i] = displayWidth(header[i]);
    }
    const bool marks = std::ranges::any_of(record.runs, sharedProcessors);
    std::vector<Row> rows;
    for (const RunResult& run : record.runs) {
        rows.push_back(rowOf(run, record.settings.asGiven.bufferMbyte, marks));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            widths[i] = std::max(widths[i], displayWidth(rows.back()[i]));
        }
    }
    std::size_t total = 0;
    for (const std::size_t width : widths) {
        total += width;
    }
    // Gaps stand only between columns, so seven columns add 6 * 2 = 12 dashes to the rule.
    total += columnGap.size() * (columns.size() - 1);

    const std::string rule(total, '-');
    std::vector<std::string> lines{rule, lineOf(header, widths), rule};
    for (const Row& row : rows) {
        lines.push_back(lineOf(row, widths));
    }
    if (marks) {
        lines.push_back(std::string(sharedProcessorsMark) +
                        " mehr Threads als erlaubte Prozessoren: ihre besten Durchgänge liefen "
                        "nicht gleichzeitig, diese Rate lieferte kein Speicher.");
    }
    const auto warnings = warningLines(record);
    if (!warnings.empty()) {
        lines.emplace_back();
        lines.insert(lines.end(), warnings.begin(), warnings.end());
    }
    return lines;
}

}  // namespace tarvix
