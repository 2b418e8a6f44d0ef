#include "tarvix-verify/command_line.h"

#include <algorithm>
#include <filesystem>

#include "generators/catalogue.h"

namespace verify {
namespace {

// The widest line of the help, in characters; the generated lines stay within it.
constexpr std::size_t helpColumns = 81;

std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(std::ranges::count_if(
        utf8, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// One point of the help's list: "  - " before its first line, four blanks before the others,
// each line as many words as fit within helpColumns.
std::string listPoint(std::string_view text) {
    std::string lines = "  -";
    std::size_t column = characters(lines);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        if (column + 1 + characters(word) > helpColumns) {
            lines += "\n   ";
            column = 3;
        }
        lines += ' ';
        lines += word;
        column += 1 + characters(word);
        at = end + 1;
    }
    return lines + "\n";
}

// The labels of the runs whose streams tarvix-verify makes anew, in run order.
std::string recordedGenerators() {
    std::string labels;
    for (const generators::CatalogueEntry& generator : generators::catalogue) {
        if (generator.recordsItsState()) {
            labels += labels.empty() ? "" : ", ";
            labels += generator.label;
        }
    }
    return labels;
}

}  // namespace

std::variant<CommandLine, CommandLineError> readCommandLine(
    const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == helpOption || argument == shortHelpOption) {
            line.request = CommandLine::Request::help;
        } else if (argument == versionOption) {
            line.request = CommandLine::Request::version;
        } else if (argument == jsonOption) {
            if (i + 1 == arguments.size()) {
                return CommandLineError{"option '--json' requires an argument"};
            }
            line.jsonFile = arguments[++i];
        } else if (argument.starts_with(std::string(jsonOption) + "=")) {
            line.jsonFile = argument.substr(jsonOption.size() + 1);
        } else {
            return CommandLineError{"unrecognized option '" + argument + "'"};
        }
    }
    if (line.jsonFile && line.jsonFile->empty()) {
        return CommandLineError{"option '--json' requires a file name"};
    }
    if (line.request != CommandLine::Request::verify) {
        return line;
    }
    if (operands.empty()) {
        return CommandLineError{"missing results file"};
    }
    if (operands.size() > 2) {
        return CommandLineError{"too many arguments: '" + operands[2] + "'"};
    }
    line.resultsFile = operands[0];
    if (operands.size() == 2) {
        line.directory = operands[1];
    } else if (const auto beside = std::filesystem::path(line.resultsFile).parent_path();
               !beside.empty()) {
        line.directory = beside.string();
    }
    return line;
}

std::string helpText() {
    return "Aufruf: tarvix-verify [--json DATEI] ERGEBNISDATEI [VERZEICHNIS]\n"
           "       tarvix-verify --help | --version\n"
           "\n"
           "Prüft die Dateien eines Aufrufs von tarvix, dessen Ergebnisdatei (tarvix --json)\n"
           "ERGEBNISDATEI ist, im VERZEICHNIS (Vorgabe: das der ERGEBNISDATEI):\n"
           "  - jede Datei ist so lang wie aufgezeichnet, und jedes Byte gehört dem Puffer\n"
           "    eines Workers;\n" +
           listPoint("jeder aufgezeichnete Strom (" + recordedGenerators() +
                     ") wird aus seinem Startzustand neu erzeugt und Byte für Byte verglichen;") +
           "  - jede Datei durchläuft die Tests von FIPS 140-2 je 20000 Bit wie bei rngtest,\n"
           "    die Kennzahlen von ent (Chi-Quadrat, Mittelwert, serielle Korrelation,\n"
           "    Entropie), den Anteil der Einsen, die lineare Komplexität jedes Bits der\n"
           "    32-Bit-Wörter und die Suche nach Perioden und nach Wiederholungen in allen\n"
           "    Dateien des Aufrufs.\n"
           "Eine Zeile je Datei; Exit-Code 0, wenn alle bestehen, 1 sonst, 2 bei falschem\n"
           "Aufruf.\n"
           "\n"
           "Optionen:\n"
           "  --json DATEI  die Befunde auch als JSON in DATEI schreiben\n"
           "  --help, -h    diese Hilfe\n"
           "  --version     Name und Version\n";
}

}  // namespace verify
