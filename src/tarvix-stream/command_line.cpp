/*
 * Reads the arguments in one pass from left to right into a CommandLine, stopping at the first
 * faulty option, and holds the German usage and help texts. Operands are only collected during the
 * pass and judged after it, because how many are allowed depends on whether --library, help or
 * version was seen anywhere on the line. An option's separate value is consumed together with the
 * option by advancing the loop's index, so it is not read again as an argument of its own.
 */
#include "tarvix-stream/command_line.h"

#include <algorithm>

#include "tarvix/common/byte_counts.h"
#include "tarvix/plan/run_table.h"

namespace stream {
namespace {

// The value of an option that takes one, as --option VALUE or --option=VALUE; none where
// `argument` is not that option. Moves `i` past a separate value.
std::variant<std::monostate, std::string, CommandLineError> valueOf(
    std::string_view option, const std::vector<std::string>& arguments, std::size_t& i) {
    const std::string& argument = arguments[i];
    if (argument == option) {
        if (i + 1 == arguments.size()) {
            return CommandLineError{"option '" + std::string(option) + "' requires an argument"};
        }
        // The next argument is taken whatever it looks like: '--state --help' makes '--help' the
        // state and does not ask for help.
        return arguments[++i];
    }
    // The equals sign is part of the test, so '--bytesize=5' is not taken for --bytes. '--bytes='
    // yields an empty string, which differs from none and is left to the caller to judge.
    if (argument.starts_with(std::string(option) + "=")) {
        return argument.substr(option.size() + 1);
    }
    return std::monostate{};
}

// The run names, as many to a line as fit in the help's 80 columns, each line indented.
std::string runNameLines() {
    constexpr std::size_t columns = 80;
    const std::string names = tarvix::runNames();
    std::string lines = "  ";
    std::size_t column = 2;
    for (std::size_t at = 0; at < names.size();) {
        // After the last name find returns npos, which min cuts to the length of the text; at then
        // passes the end and the loop stops.
        const std::size_t end = std::min(names.find(' ', at), names.size());
        const std::string_view word = std::string_view(names).substr(at, end - at);
        // The 1 is the blank before the word: at column 70 a word of 9 characters ends at 80 and
        // stays, one of 10 starts a new line. Without column > 2 a name too long for any line
        // would leave an empty line before it.
        if (column > 2 && column + 1 + word.size() > columns) {
            lines += "\n  ";
            column = 2;
        } else if (column > 2) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
        at = end + 1;
    }
    return lines + "\n";
}

}  // namespace

std::variant<CommandLine, CommandLineError> readCommandLine(
    const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument is an operand too, and after '--' even '--help' is one.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == helpOption || argument == shortHelpOption) {
            // The pass goes on, so a faulty option further along is still an error, and of --help
            // and --version the last one decides.
            line.request = CommandLine::Request::help;
        } else if (argument == versionOption) {
            line.request = CommandLine::Request::version;
        } else if (argument == skipVendorCheckOption) {
            line.skipVendorCheck = true;
        } else if (auto bytes = valueOf(bytesOption, arguments, i);
                   !std::holds_alternative<std::monostate>(bytes)) {
            // A missing value is an answer other than none, so it is reported here and does not
            // fall through to the unrecognized option below.
            if (auto* error = std::get_if<CommandLineError>(&bytes)) {
                return *error;
            }
            // A repeated --bytes overwrites the one before, but each of them must be valid.
            line.bytes = tarvix::byteCountOf(std::get<std::string>(bytes));
            if (!line.bytes) {
                return CommandLineError{"option '--bytes' requires a number of bytes, not '" +
                                        std::get<std::string>(bytes) + "'"};
            }
        } else if (auto state = valueOf(stateOption, arguments, i);
                   !std::holds_alternative<std::monostate>(state)) {
            if (auto* error = std::get_if<CommandLineError>(&state)) {
                return *error;
            }
            line.state = std::get<std::string>(state);
        } else if (auto library = valueOf(libraryOption, arguments, i);
                   !std::holds_alternative<std::monostate>(library)) {
            if (auto* error = std::get_if<CommandLineError>(&library)) {
                return *error;
            }
            line.library = std::get<std::string>(library);
            // Reached with an empty name by '--library=' and by a separate empty argument.
            if (line.library->empty()) {
                return CommandLineError{"option '--library' requires a file name"};
            }
        } else {
            // '--help=x' ends here as well, since options without a value are compared whole.
            return CommandLineError{"unrecognized option '" + argument + "'"};
        }
    }
    // Help and version need no run, so operands beside them are passed over and run stays empty.
    if (line.request != CommandLine::Request::stream) {
        return line;
    }
    if (line.library) {
        // The library's generator is the stream's: a run beside it would be a second one.
        if (!operands.empty()) {
            return CommandLineError{"too many arguments: '" + operands[0] + "'"};
        }
        return line;
    }
    if (operands.empty()) {
        return CommandLineError{"missing run"};
    }
    if (operands.size() > 1) {
        // operands[0] is the run, so the first one too many is operands[1]; beside --library it is
        // already operands[0].
        return CommandLineError{"too many arguments: '" + operands[1] + "'"};
    }
    line.run = operands[0];
    return line;
}

// The option names are written out here and in helpText, not taken from the header's constants, so
// a new or renamed option must be changed in both by hand.
std::string usageText() {
    return "Aufruf: tarvix-stream LAUF [--bytes N] [--state WÖRTER] [--skip-vendor-check]\n"
           "       tarvix-stream --library DATEI [--bytes N] [--state WÖRTER]\n"
           "       tarvix-stream --help | --version\n";
}

std::string helpText() {
    return usageText() +
           "\n"
           "Schreibt die Rohdaten des Generators von LAUF auf die Standardausgabe, in den\n"
           "Formen der Füllpässe von tarvix, bis N Bytes geschrieben sind oder der Leser die\n"
           "Pipe schließt (beides Exit-Code 0). Alle Texte gehen auf die Standardfehlerausgabe.\n"
           "\n"
           "LAUF ist einer der Läufe von tarvix, wie --generators sie nennt, in jeder\n"
           "Schreibung:\n" +
           runNameLines() +
           "\n"
           "Optionen:\n"
           "  --bytes N            genau N Bytes schreiben (Vorgabe: bis der Leser schließt)\n"
           "  --state WÖRTER       im Startzustand WÖRTER beginnen, den tarvix-stream in der\n"
           "                       Zeile \"Startzustand: --state ...\" nennt: derselbe Strom\n"
           "                       noch einmal, Byte für Byte\n"
           "  --library DATEI      den eigenen Generator der Bibliothek DATEI statt LAUF\n"
           "                       (wie tarvix --library)\n"
           "  --skip-vendor-check  die Hardware-Läufe auch auf Prozessoren anderer Hersteller\n"
           "                       als Intel, die den Befehl melden\n"
           "  --help, -h           diese Hilfe\n"
           "  --version            Name und Version\n"
           "\n"
           "Exit-Code 0 am Ende des Stroms, 1 bei einem Fehler, 2 bei falschem Aufruf.\n";
}

}  // namespace stream
