/*
 * Reads the arguments in one pass that sets options at once and collects everything else as
 * operands, which are counted and assigned only after the pass. The first error ends the reading
 * and is returned as a value. The help text is fixed and has to be kept in step with the options
 * by hand.
 */
#include "tarvix-verify/command_line.h"

namespace verify {

std::variant<CommandLine, CommandLineError> readCommandLine(
    const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument are operands too. After "--" so is everything, which
        // lets a results file have a name like "-a.json".
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == helpOption || argument == shortHelpOption) {
            // The pass goes on, so a later unknown option is still an error, and of --help and
            // --version the last one wins.
            line.request = CommandLine::Request::help;
        } else if (argument == versionOption) {
            line.request = CommandLine::Request::version;
        } else if (argument == jsonOption) {
            if (i + 1 == arguments.size()) {
                return CommandLineError{"option '--json' requires an argument"};
            }
            // The next argument is taken whatever it looks like, even "--help", and skipped by the
            // loop.
            line.jsonFile = arguments[++i];
        } else if (argument.starts_with(std::string(jsonOption) + "=")) {
            // "--json=a.json" is cut after 7 characters, which leaves "a.json".
            line.jsonFile = argument.substr(jsonOption.size() + 1);
        } else {
            return CommandLineError{"unrecognized option '" + argument + "'"};
        }
    }
    // Catches "--json=" as well as an empty separate argument, also beside --help.
    if (line.jsonFile && line.jsonFile->empty()) {
        return CommandLineError{"option '--json' requires a file name"};
    }
    // Help and version need no results file, so their operands are not checked.
    if (line.request != CommandLine::Request::verify) {
        return line;
    }
    if (operands.empty()) {
        return CommandLineError{"missing results file"};
    }
    if (operands.size() > 2) {
        // Names the first operand beyond the two allowed.
        return CommandLineError{"too many arguments: '" + operands[2] + "'"};
    }
    line.resultsFile = operands[0];
    if (operands.size() == 2) {
        line.directory = operands[1];
    }
    return line;
}

std::string helpText() {
    return "Aufruf: tarvix-verify [--json DATEI] ERGEBNISDATEI [VERZEICHNIS]\n"
           "       tarvix-verify --help | --version\n"
           "\n"
           "Prüft die Dateien eines Aufrufs von tarvix, dessen Ergebnisdatei (tarvix --json)\n"
           "ERGEBNISDATEI ist, im VERZEICHNIS (Vorgabe: das aktuelle):\n"
           "  - jeder aufgezeichnete Strom (Marsaglia, MCG, Mersenne-Twister, xoshiro256**,\n"
           "    PCG64) wird aus seinem Startzustand neu erzeugt und Byte für Byte verglichen;\n"
           "  - jede Datei durchläuft die Tests von FIPS 140-2 je 20000 Bit wie bei rngtest\n"
           "    und die Kennzahlen von ent: Chi-Quadrat, serielle Korrelation, Entropie.\n"
           "Eine Zeile je Datei; Exit-Code 0, wenn alle bestehen, 1 sonst, 2 bei falschem\n"
           "Aufruf.\n"
           "\n"
           "Optionen:\n"
           "  --json DATEI  die Befunde auch als JSON in DATEI schreiben\n"
           "  --help, -h    diese Hilfe\n"
           "  --version     Name und Version\n";
}

}  // namespace verify
