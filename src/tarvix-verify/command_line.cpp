/*
 * Reads the arguments of tarvix-verify into a CommandLine, or into a CommandLineError for the
 * first objection met, and builds the help text. One pass sorts the arguments into options and
 * operands; only then is their combination checked, because --stream changes what the operands
 * mean and which options may stand beside it. No file is opened here: names and start states are
 * passed on as text, and only the value of --bytes is converted. The help takes its list of
 * generators from the catalogue, so that one point is broken into lines at run time.
 */
#include "tarvix-verify/command_line.h"

#include <algorithm>
#include <filesystem>

#include "generators/catalogue.h"
#include "tarvix/common/byte_counts.h"

namespace verify {
namespace {

// The widest line of the help, in characters; the generated lines stay within it.
constexpr std::size_t helpColumns = 81;

// Counts the bytes that do not continue a UTF-8 character, that is, those not of the form
// 10xxxxxx. "WÖRTER" has 7 bytes but counts as 6, so umlauts do not shorten the lines of the help.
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
        // After the last word find returns npos, which min turns into the end of the text; `at`
        // then lands one past the end and the loop stops.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        // The 1 is the blank before the word. At column 75 a word of 5 characters still fits, as
        // it ends at 81; one of 6 goes to the next line and ends there at column 10. A word longer
        // than a line is not cut.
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
        // The same test that readCallRecord applies to an entry with workers, so the help names
        // the catalogue's generators whose start states are accepted there.
        if (generator.recordsItsState()) {
            labels += labels.empty() ? "" : ", ";
            labels += generator.label;
        }
    }
    return labels;
}

// The values of the options that take one, each as --option VALUE or --option=VALUE.
struct OptionValues {
    // An option that is missing differs from one given an empty value: "--state=" leaves an empty
    // string here, not nullopt.
    std::optional<std::string> json;
    std::optional<std::string> stream;
    std::optional<std::string> state;
    std::optional<std::string> bytes;

    // Returns the place to store the value, or null for an option that is not one of these four.
    // --library is not among them because it may be given several times and collects its values in
    // a list.
    std::optional<std::string>* of(std::string_view option) {
        if (option == jsonOption) {
            return &json;
        }
        if (option == streamOption) {
            return &stream;
        }
        if (option == stateOption) {
            return &state;
        }
        if (option == bytesOption) {
            return &bytes;
        }
        return nullptr;
    }
};

// The stream request of the values, once the options are read; none without --stream.
std::variant<std::monostate, StreamRequest, CommandLineError> streamRequest(
    const OptionValues& values) {
    if (!values.stream) {
        // State comes before bytes, so with both given the message names --state.
        for (const auto& [value, option] :
             {std::pair{&values.state, stateOption}, std::pair{&values.bytes, bytesOption}}) {
            if (*value) {
                return CommandLineError{"option '" + std::string(option) + "' belongs to '" +
                                        std::string(streamOption) + "'"};
            }
        }
        return std::monostate{};
    }
    if (!values.state) {
        return CommandLineError{"option '--stream' requires '--state'"};
    }
    // The file stays empty here; readCommandLine fills it in once it has checked the operands.
    StreamRequest request{*values.stream, *values.state, std::nullopt, {}};
    if (values.bytes) {
        request.bytes = tarvix::byteCountOf(*values.bytes);
        // A failed conversion has to end in an error, since an empty count in the request means
        // that none was asked for.
        if (!request.bytes) {
            return CommandLineError{"option '--bytes' requires a number of bytes, not '" +
                                    *values.bytes + "'"};
        }
    }
    return request;
}

}  // namespace

std::variant<CommandLine, CommandLineError> readCommandLine(
    const std::vector<std::string>& arguments) {
    CommandLine line;
    OptionValues values;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Without '=' find returns npos and this is the whole argument. Only the first '='
        // separates, so "--json=a=b" gives the option "--json" and the value "a=b".
        const std::string option = argument.substr(0, argument.find('='));
        // Tested first, so that after "--" even "--help" is an operand. A lone "-" and an empty
        // argument are operands as well.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == helpOption || argument == shortHelpOption) {
            // Reading goes on, so a wrong option further on is still reported, and of --help and
            // --version the last one counts. Both are compared as whole arguments, which makes
            // "--help=x" an unrecognized option.
            line.request = CommandLine::Request::help;
        } else if (argument == versionOption) {
            line.request = CommandLine::Request::version;
        } else if (option == libraryOption) {
            // The option is shorter than the argument only if there was an '='. Otherwise the next
            // argument is the value, even when it begins with '-', and ++i keeps it from being
            // read again as an option.
            if (option.size() < argument.size()) {
                line.libraryFiles.push_back(argument.substr(option.size() + 1));
            } else if (i + 1 == arguments.size()) {
                return CommandLineError{"option '" + option + "' requires an argument"};
            } else {
                line.libraryFiles.push_back(arguments[++i]);
            }
            if (line.libraryFiles.back().empty()) {
                return CommandLineError{"option '--library' requires a file name"};
            }
        } else if (std::optional<std::string>* value = values.of(option)) {
            // The same two spellings as for --library, but a repeated option replaces its earlier
            // value.
            if (option.size() < argument.size()) {
                *value = argument.substr(option.size() + 1);
            } else if (i + 1 == arguments.size()) {
                return CommandLineError{"option '" + option + "' requires an argument"};
            } else {
                *value = arguments[++i];
            }
        } else {
            return CommandLineError{"unrecognized option '" + argument + "'"};
        }
    }
    line.jsonFile = values.json;
    if (line.jsonFile && line.jsonFile->empty()) {
        return CommandLineError{"option '--json' requires a file name"};
    }
    // Comes before the return for help and version, so "--help --state x" is an error, while
    // "--help" alone needs no operand.
    auto stream = streamRequest(values);
    if (const auto* error = std::get_if<CommandLineError>(&stream)) {
        return *error;
    }
    if (line.request != CommandLine::Request::verify) {
        return line;
    }
    if (auto* request = std::get_if<StreamRequest>(&stream)) {
        // A stream names no library by its hash, and a library is loaded only by one.
        if (!line.libraryFiles.empty()) {
            return CommandLineError{"option '--library' does not belong to '--stream'"};
        }
        if (operands.size() != 1) {
            return operands.empty() ? CommandLineError{"missing stream file"}
                                    : CommandLineError{"too many arguments: '" + operands[1] + "'"};
        }
        // Points into the variant `stream`, so the request is completed in place and then moved
        // into the result.
        request->file = operands[0];
        line.stream = std::move(*request);
        return line;
    }
    if (operands.empty()) {
        return CommandLineError{"missing results file"};
    }
    if (operands.size() > 2) {
        return CommandLineError{"too many arguments: '" + operands[2] + "'"};
    }
    line.resultsFile = operands[0];
    // The second operand wins over the directory of the results file. For "out/run.json" that is
    // "out"; for a bare "run.json" the parent path is empty, and line.directory keeps the default
    // it was made with.
    if (operands.size() == 2) {
        line.directory = operands[1];
    } else if (const auto beside = std::filesystem::path(line.resultsFile).parent_path();
               !beside.empty()) {
        line.directory = beside.string();
    }
    return line;
}

// Only the point with the generators' labels varies and goes through listPoint. The other lines
// are broken by hand, so a change to them has to keep to helpColumns itself, and a new option
// needs its line both in the list of options and, where it changes the call, at the top.
std::string helpText() {
    return "Aufruf: tarvix-verify [--json DATEI] ERGEBNISDATEI [VERZEICHNIS]\n"
           "       tarvix-verify [--json DATEI] --library DATEI ERGEBNISDATEI [VERZEICHNIS]\n"
           "       tarvix-verify [--json DATEI] --stream LAUF --state WÖRTER [--bytes N] DATEI\n"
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
           "Mit --stream prüft es ebenso DATEI, einen Strom von tarvix-stream: jedes Byte wie\n"
           "der Strom von LAUF aus dem Startzustand WÖRTER, den tarvix-stream nannte, und mit\n"
           "--bytes genau N Bytes lang.\n"
           "Mit --library erzeugt es auch die Ströme eines eigenen Generators neu, dessen\n"
           "Bibliothek DATEI ist: geladen nur, wenn ERGEBNISDATEI ihren SHA-256 und den Namen\n"
           "ihres Generators nennt.\n"
           "Eine Zeile je Datei; Exit-Code 0, wenn alle bestehen, 1 sonst, 2 bei falschem\n"
           "Aufruf.\n"
           "\n"
           "Optionen:\n"
           "  --json DATEI     die Befunde auch als JSON in DATEI schreiben\n"
           "  --stream LAUF    DATEI als Strom von tarvix-stream LAUF prüfen\n"
           "  --state WÖRTER   dessen Startzustand, wie tarvix-stream ihn nannte\n"
           "  --bytes N        die Bytes, die der Strom schreiben sollte\n"
           "  --library DATEI  die Bibliothek eines eigenen Generators, den die\n"
           "                   Ergebnisdatei mit ihrem SHA-256 nennt (nur dann geladen)\n"
           "  --help, -h       diese Hilfe\n"
           "  --version        Name und Version\n";
}

}  // namespace verify
