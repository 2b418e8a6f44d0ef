// A program of the build, not of the product: writes tarvix-plot from its template with the
// labels of the runs whose generators execute one of the processor's instructions, taken from
// the catalogue of generators. tarvix-plot, a Python program, dashes those runs' lines in the
// files that do not name an entry's instruction (CSV, the JSON of earlier versions); so the
// labels it knows are the catalogue's, not a copy of them.
//
//   write_tarvix_plot TEMPLATE OUTPUT
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "generators/catalogue.h"

namespace {

constexpr std::string_view placeholder = "@DASHED_LABELS@";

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

// A Python tuple of the labels: ("tarvix16", ..., ).
std::string dashedLabels() {
    std::string tuple = "(";
    for (const generators::CatalogueEntry& generator : generators::catalogue) {
        if (generator.instruction != generators::Instruction::none) {
            tuple += pythonString(generator.label) + ", ";
        }
    }
    return tuple + ")";
}

bool fail(const std::string& line) {
    std::cerr << "write_tarvix_plot: " << line << "\n";
    return false;
}

bool write(const std::filesystem::path& templatePath, const std::filesystem::path& outputPath) {
    std::ifstream input(templatePath, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(input), {}};
    if (!input.good() && !input.eof()) {
        return fail("cannot read " + templatePath.string());
    }
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos) {
        return fail(templatePath.string() + " has no " + std::string(placeholder));
    }
    text.replace(at, placeholder.size(), dashedLabels());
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
    if (argc != 3) {
        std::cerr << "usage: write_tarvix_plot TEMPLATE OUTPUT\n";
        return 2;
    }
    return write(argv[1], argv[2]) ? 0 : 1;
}
