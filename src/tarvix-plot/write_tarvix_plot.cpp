// A program of the build, not of the product: writes tarvix-plot from its template with what it
// needs to know of the catalogue of generators and the project's version. tarvix-plot, a Python
// program, gives every run its colour and marker by the run's place in the catalogue, so that a
// generator looks the same in every picture, and reads the files that do not name an entry's run
// or instruction (CSV, the JSON of earlier versions) by the runs' labels; so the names, labels
// and instructions it knows are the catalogue's, not a copy of them.
//
//   write_tarvix_plot TEMPLATE OUTPUT VERSION
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "generators/catalogue.h"

namespace {

constexpr std::string_view cataloguePlaceholder = "@CATALOGUE@";
constexpr std::string_view versionPlaceholder = "@VERSION@";

// `text` as a Python string literal.
std::string pythonString(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            literal += '\\';
        }
        literal += c;
    }
    return literal + "\"";
}

// A Python tuple of (run name, label, whether the generator executes one of the processor's
// instructions), in run order.
std::string catalogueTuple() {
    std::string tuple = "(\n";
    for (const generators::CatalogueEntry& generator : generators::catalogue) {
        tuple +=
            "    (" + pythonString(generator.name) + ", " + pythonString(generator.label) + ", " +
            (generator.instruction != generators::Instruction::none ? "True" : "False") + "),\n";
    }
    return tuple + ")";
}

bool fail(const std::string& line) {
    std::cerr << "write_tarvix_plot: " << line << "\n";
    return false;
}

bool replace(std::string& text, std::string_view placeholder, const std::string& replacement,
             const std::filesystem::path& templatePath) {
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos) {
        return fail(templatePath.string() + " has no " + std::string(placeholder));
    }
    text.replace(at, placeholder.size(), replacement);
    return true;
}

bool write(const std::filesystem::path& templatePath, const std::filesystem::path& outputPath,
           std::string_view version) {
    std::ifstream input(templatePath, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(input), {}};
    if (!input.good() && !input.eof()) {
        return fail("cannot read " + templatePath.string());
    }
    if (!replace(text, cataloguePlaceholder, catalogueTuple(), templatePath) ||
        !replace(text, versionPlaceholder, pythonString(version), templatePath)) {
        return false;
    }
    std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
    output << text;
    output.close();
    if (!output) {
        return fail("cannot write " + outputPath.string());
    }
    using std::filesystem::perms;
    std::error_code error;
    std::filesystem::permissions(outputPath,
                                 perms::owner_exec | perms::group_exec | perms::others_exec,
                                 std::filesystem::perm_options::add, error);
    return !error || fail("cannot make " + outputPath.string() + " executable");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: write_tarvix_plot TEMPLATE OUTPUT VERSION\n";
        return 2;
    }
    return write(argv[1], argv[2], argv[3]) ? 0 : 1;
}
