/*
 * Writes the fixed German banner and usage text and the version line to standard output, one line
 * at a time through platform::printLine. Three usage lines are put together at run time from a
 * text and a default value; the others are literals. Nothing here reads the settings or ends the
 * program, so the caller decides what follows.
 */
#include "tarvix/command_line/help_text.h"

#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "tarvix/common/version.h"

namespace tarvix {
namespace {
// The views are read only during the call, so they may point into the caller's local strings.
void printLines(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) {
        platform::printLine(std::cout, line);
    }
}

// The defaults the usage text names. They are fixed texts of the help, not the current settings.
constexpr int documentedBufferSize = 256;
constexpr int documentedIterations = 12;
constexpr int documentedThreads = 1;

// Closes the parenthesis that `text` leaves open: "(Vorgabe: " with 256 becomes "(Vorgabe: 256)".
std::string withDefault(std::string_view text, int value) {
    return std::string(text) + std::to_string(value) + ")";
}
}  // namespace

void printBanner() {
    printLines({
        "tarvix - Experimente mit (Pseudo-)Zufallszahlengeneratoren.",
        "",
        "Diese Software wurde zu Lehr- und Demonstrationszwecken erstellt.",
        "",
        "",
    });
}

void printUsage() {
    // The list given to printLines holds views, which own no text, so the assembled lines stay in
    // named strings until that call has returned.
    const std::string bufferSizeLine =
        withDefault("     N MByte Zufallsbytes generieren (Vorgabe: ", documentedBufferSize);
    const std::string iterationsLine =
        withDefault("     Generieren N Mal wiederholen (Vorgabe: ", documentedIterations);
    const std::string threadsLine = withDefault(
        "     Zufallszahlen in N Threads parallel generieren (Vorgabe: ", documentedThreads);
    printLines({
        "Aufruf: tarvix.exe [Optionen]",
        "",
        "Optionen:",
        "  -n N",
        bufferSizeLine,
        "",
        "  --iterations N",
        "  -i N",
        iterationsLine,
        "",
        "  --append",
        "     Zufallszahlen an bestehende Dateien anhängen",
        "",
        "  --no-write",
        "     Zufallszahlen nur erzeugen, nicht in Datei schreiben",
        "",
        "  --no-write-to-memory",
        "     Zufallszahlen nur erzeugen, nicht in Speicher ablegen",
        "     (impliziert --no-write)",
        "",
        "  --quiet",
        "  -q",
        "     Keine Informationen ausgeben",
        "",
        "  --threads N",
        "  -t N",
        threadsLine,
        "     Mehrfachnennungen möglich.",
        "",
        "  --help",
        "  -h",
        "  -?",
        "     Diese Hilfe anzeigen",
        "",
    });
}

void printVersion() {
    platform::printLine(std::cout, "tarvix " + std::string(projectVersion));
}

}  // namespace tarvix
