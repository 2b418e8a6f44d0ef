// The wide console write and the conversion of wide text to UTF-8 behind it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "platform/console.h"
#include "platform/utf8.h"
#include "support/case_names.h"
#include "support/child.h"

// The Windows names as the program spells them; on Windows the system's own.
using namespace platform::windows_names;

namespace {

using testsupport::PrintTo;

// `name` gives each test its name through testsupport::caseName, and with the PrintTo imported
// above gtest prints it in place of the struct's bytes.
struct ConversionCase {
    const char* name;
    std::wstring wide;
    std::string utf8;
};
class WideToUtf8 : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(WideToUtf8, EncodesEveryCharacter) {
    EXPECT_EQ(platform::wideToUtf8(GetParam().wide), GetParam().utf8);
}

// Builds a text from plain numbers, so that a case can hold a lone surrogate or a value beyond
// Unicode. Each number becomes one wchar_t; with the 32 bits that it has on Linux, 0x1F600 stays a
// single unit.
std::wstring units(std::initializer_list<std::uint32_t> values) {
    std::wstring text;
    for (std::uint32_t value : values) {
        text.push_back(static_cast<wchar_t>(value));
    }
    return text;
}

// The single unit 0x1F600 and the pair 0xD83D, 0xDE00 must give the same four bytes: 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is replaced alone, so the 'a' behind it
// has to survive.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideToUtf8,
    ::testing::Values(ConversionCase{"Empty", L"", ""},
                      ConversionCase{"Ascii", L"TARVIX *nicht*.\n", "TARVIX *nicht*.\n"},
                      ConversionCase{"TwoBytes", L"unterstützt", "unterst\xC3\xBCtzt"},
                      ConversionCase{"ThreeBytes", L"€", "\xE2\x82\xAC"},
                      ConversionCase{"OneCharacterBeyondTheBasicPlane", units({0x1F600}),
                                     "\xF0\x9F\x98\x80"},
                      ConversionCase{"SurrogatePair", units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
                      ConversionCase{"UnpairedHighSurrogate", units({0xD83D, 'a'}),
                                     "\xEF\xBF\xBD"
                                     "a"},
                      ConversionCase{"UnpairedLowSurrogate", units({0xDE00}), "\xEF\xBF\xBD"},
                      ConversionCase{"BeyondUnicode", units({0x110000}), "\xEF\xBF\xBD"}),
    testsupport::caseName);

TEST(WideLength, CountsUpToTheTerminatingZero) {
    EXPECT_EQ(platform::lstrlenW(L"abc"), 3);
    EXPECT_EQ(platform::lstrlenW(L""), 0);
    // A null pointer counts as an empty text and must not be read.
    EXPECT_EQ(platform::lstrlenW(nullptr), 0);
}

TEST(WideConsoleWrite, WritesTheGivenCountOfCharactersAsUtf8ToEachStream) {
    const auto result = testsupport::runInChild([] {
        const wchar_t text[] = L"aüb\nnot this";
        DWORD toOutput = 0;
        DWORD toError = 0;
        // Counts are in characters, not bytes: these four become five bytes because ü takes two,
        // yet `toOutput` must be 4. The text goes on after them, so a write that ran to the
        // terminating zero would show "not this".
        const BOOL outputOk = platform::WriteConsoleW(platform::GetStdHandle(STD_OUTPUT_HANDLE),
                                                      text, 4, &toOutput, nullptr);
        const BOOL errorOk = platform::WriteConsoleW(platform::GetStdHandle(STD_ERROR_HANDLE), text,
                                                     2, &toError, nullptr);
        // The results live in the child; its exit code reports them.
        std::exit(outputOk && errorOk && toOutput == 4 && toError == 2 ? 0 : 1);
    });
    EXPECT_EQ(result.standardOutput,
              "a\xC3\xBC"
              "b\n");
    EXPECT_EQ(result.standardError, "a\xC3\xBC");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(WideConsoleWrite, ReportsFailureForAnUnknownHandleOrAClosedStream) {
    const auto result = testsupport::runInChild([] {
        // Standard input: no stream the write serves.
        DWORD written = 99;
        const BOOL unknown = platform::WriteConsoleW(
            platform::GetStdHandle(static_cast<DWORD>(-10)), L"x", 1, &written, nullptr);
        // A failed call must also set the count to 0; the starting 99 exposes one that leaves it
        // untouched.
        const bool unknownReported = !unknown && written == 0;
        // Closed in the forked child only, so the test process keeps its own output.
        close(STDOUT_FILENO);
        // Set again, or the zero left by the first call would satisfy the check below.
        written = 99;
        const BOOL closed = platform::WriteConsoleW(platform::GetStdHandle(STD_OUTPUT_HANDLE), L"x",
                                                    1, &written, nullptr);
        std::exit(unknownReported && !closed && written == 0 ? 0 : 1);
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "");
}

}  // namespace
