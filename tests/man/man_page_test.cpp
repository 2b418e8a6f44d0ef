// The manual pages as installed: groff renders them without a single warning, and the options
// that tarvix.1, tarvix-verify.1 and tarvix-stream.1 describe are exactly their programs' options.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"
#include "tarvix-stream/command_line.h"
#include "tarvix-verify/command_line.h"
#include "tarvix/command_line/option_parser.h"

namespace {

// The pages' roff sources are held against the programs they describe, while groff judges their
// formatting. The text checks share one path: readFile gives a page's source, sectionOf cuts one
// section out of it and undoes the escaped hyphens, and a regular expression picks the names from
// the lines that remain. What the programs accept comes from the option tables in their own
// headers, so a changed table shows up here without an edit to the test. Options are compared as
// sets, which makes a missing name and a surplus one fail alike, whatever their order.
struct ManPage {
    const char* program;
    const char* file;
};

// gtest finds this by the argument's type and shows the program's name for a failing case, where
// it would otherwise print the bytes of the struct.
void PrintTo(const ManPage& page, std::ostream* out) {
    *out << page.program;
}

class ManPageRendering : public testing::TestWithParam<ManPage> {};

TEST_P(ManPageRendering, GroffFindsNothingToWarnAbout) {
    // The option -ww turns on all of groff's warnings and -z drops the formatted page, so that
    // only diagnostics remain. The error output is checked beside the exit code because groff can
    // warn and still exit with 0.
    const auto result =
        testsupport::runProcess(TARVIX_GROFF, {"-man", "-Tutf8", "-ww", "-z", GetParam().file});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
}

// A new program needs its entry here and also in the list of names inside
// SeeAlsoNamesEveryOtherProgram, which is kept separately.
const ManPage pages[] = {
    {"tarvix", TARVIX_MAN_PAGE_TARVIX},
    {"tarvixck", TARVIX_MAN_PAGE_TARVIXCK},
    {"tarvix-plot", TARVIX_MAN_PAGE_TARVIX_PLOT},
    {"tarvix-verify", TARVIX_MAN_PAGE_TARVIX_VERIFY},
    {"tarvix-stream", TARVIX_MAN_PAGE_TARVIX_STREAM},
};

// Works for ManPage and OptionList alike, as it reads nothing but their program member. The names
// must stay distinct within one instantiation: "tarvix-plot" becomes "tarvix_plot".
template <typename Page>
std::string testNameOf(const testing::TestParamInfo<Page>& page) {
    // Test names take letters, digits and underscores.
    std::string name = page.param.program;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPageRendering, testing::ValuesIn(pages), testNameOf<ManPage>);

// The page's text between ".SH NAME" and the next section, with roff's "\-" read as "-".
std::vector<std::string> sectionOf(const std::string& page, const std::string& name) {
    std::vector<std::string> section;
    bool inside = false;
    for (std::string line : testsupport::linesOf(page)) {
        if (line.starts_with(".SH")) {
            // Each heading decides anew, so the next one ends the section. The heading must match
            // to the letter: a quoted .SH "SEE ALSO" would not be found, and the result would be
            // empty.
            inside = line == ".SH " + name;
            continue;
        }
        if (!inside) {
            continue;
        }
        for (std::size_t at = line.find("\\-"); at != std::string::npos;
             at = line.find("\\-", at)) {
            // Only the backslash goes, so "\-\-seed" becomes "--seed"; the search then resumes at
            // the hyphen left behind.
            line.erase(at, 1);
        }
        section.push_back(line);
    }
    return section;
}

// The options named in the tags of the section's .TP paragraphs: "--name" and "-c".
std::set<std::string> documentedOptions(const std::vector<std::string>& section) {
    // Group 1 takes the character before an option, as this regex dialect has no lookbehind, and
    // group 2 the option itself. Neither a hyphen nor a word character may precede it, so
    // "tarvix-c" does not yield "-c"; the lookahead keeps "-seed" from yielding "-s".
    static const std::regex option(R"((^|[^-\w])(--[a-z][a-z-]*[a-z]|-[a-zA-Z?])(?![\w-]))");
    std::set<std::string> names;
    // Starts at 1 because each line is judged by the one before it. Only the line right after .TP
    // is a tag, so options mentioned in running text do not count as documented.
    for (std::size_t i = 1; i < section.size(); ++i) {
        if (section[i - 1] != ".TP") {
            continue;
        }
        const std::string& tag = section[i];
        for (auto match = std::sregex_iterator(tag.begin(), tag.end(), option);
             match != std::sregex_iterator(); ++match) {
            names.insert((*match)[2]);
        }
    }
    return names;
}

std::set<std::string> programOptions() {
    std::set<std::string> names;
    for (const tarvix::LongOption& entry : tarvix::longOptions) {
        names.insert(std::string("--") + entry.name);
    }
    for (const char character : tarvix::shortOptions) {
        // A colon marks the character before it as taking an argument and is no option itself:
        // "ab:" would give "-a" and "-b".
        if (character != ':') {
            names.insert(std::string("-") + character);
        }
    }
    return names;
}

class ManPageReferences : public testing::TestWithParam<ManPage> {};

// Each page refers to every other program of the package, so that a reader of any one finds the
// rest.
TEST_P(ManPageReferences, SeeAlsoNamesEveryOtherProgram) {
    const std::vector<std::string> programs{"tarvix", "tarvixck", "tarvix-plot", "tarvix-verify",
                                            "tarvix-stream"};
    std::set<std::string> named;
    // One reference to a line, such as ".BR tarvix-plot (1),", with the comma optional for the
    // last one. Two references on one line would not match and would count as missing.
    static const std::regex reference(R"(^\.BR ([a-z-]+) \(1\),?$)");
    for (const std::string& line : sectionOf(testsupport::readFile(GetParam().file), "SEE ALSO")) {
        std::smatch match;
        if (std::regex_match(line, match, reference)) {
            named.insert(match[1]);
        }
    }
    for (const std::string& program : programs) {
        // A set counts 0 or 1, so this also demands that a page does not refer to itself.
        EXPECT_EQ(named.count(program), program == GetParam().program ? 0u : 1u) << program;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPageReferences, testing::ValuesIn(pages), testNameOf<ManPage>);

TEST(TarvixManPage, DescribesExactlyTheOptionsOfTheProgram) {
    const auto section = sectionOf(testsupport::readFile(TARVIX_MAN_PAGE_TARVIX), "OPTIONS");
    // A missing section and one without lines both come back empty; stopping here names that cause
    // instead of listing every option as a difference.
    ASSERT_FALSE(section.empty()) << "no OPTIONS section";
    EXPECT_EQ(documentedOptions(section), programOptions())
        << "Every option of the program has a .TP paragraph in the OPTIONS section of "
           "man/tarvix.1.in whose tag names it, and no paragraph names an option the program "
           "lacks.";
}

// tarvix-verify and tarvix-stream name their options in one list each.
struct OptionList {
    const char* program;
    const char* file;
    // Spelled with their dashes, since nothing adds them before the comparison with the page.
    std::set<std::string> options;
};

void PrintTo(const OptionList& list, std::ostream* out) {
    *out << list.program;
}

class ManPageOptions : public testing::TestWithParam<OptionList> {};

TEST_P(ManPageOptions, DescribesExactlyTheOptionsOfTheProgram) {
    const auto section = sectionOf(testsupport::readFile(GetParam().file), "OPTIONS");
    ASSERT_FALSE(section.empty()) << "no OPTIONS section";
    EXPECT_EQ(documentedOptions(section), GetParam().options);
}

// An entry in pages alone does not get a program's options checked; that takes an OptionList here.
INSTANTIATE_TEST_SUITE_P(Pages, ManPageOptions,
                         testing::Values(OptionList{"tarvix-verify", TARVIX_MAN_PAGE_TARVIX_VERIFY,
                                                    std::set<std::string>(verify::options.begin(),
                                                                          verify::options.end())},
                                         OptionList{"tarvix-stream", TARVIX_MAN_PAGE_TARVIX_STREAM,
                                                    std::set<std::string>(stream::options.begin(),
                                                                          stream::options.end())}),
                         testNameOf<OptionList>);

}  // namespace
