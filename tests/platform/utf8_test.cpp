// UTF-8 and UTF-16's surrogates at the edges of their ranges, where a bound that is one off lets
// an invalid form through or turns a valid one away.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Encoding {
    std::uint32_t codePoint;
    std::string bytes;
};

// The first and the last character of each length, and the last one before the surrogates.
TEST(Utf8, EachCharacterHasItsShortestFormWhichReadsAsOneSequence) {
    for (const Encoding& c : {
             Encoding{0x00, std::string(1, '\0')},
             Encoding{0x7F, "\x7F"},
             Encoding{0x80, "\xC2\x80"},
             Encoding{0x7FF, "\xDF\xBF"},
             Encoding{0x800, "\xE0\xA0\x80"},
             Encoding{0xD7FF, "\xED\x9F\xBF"},
             Encoding{0xE000, "\xEE\x80\x80"},
             Encoding{0xFFFF, "\xEF\xBF\xBF"},
             Encoding{0x10000, "\xF0\x90\x80\x80"},
             Encoding{0x10FFFF, "\xF4\x8F\xBF\xBF"},
         }) {
        std::string bytes;
        platform::appendUtf8(bytes, c.codePoint);
        EXPECT_EQ(bytes, c.bytes) << std::hex << c.codePoint;
        EXPECT_EQ(platform::utf8SequenceLength(c.bytes, 0), c.bytes.size())
            << std::hex << c.codePoint;
    }
}

TEST(Utf8, NoSequenceBeginsWhereTheFormIsInvalid) {
    for (const std::string& bytes : {
             std::string("\x80"),              // a continuation byte alone
             std::string("\xC1\xBF"),          // U+007F in two bytes
             std::string("\xC2\x7F"),          // no continuation byte
             std::string("\xC2\xC0"),          // a lead byte in its place
             std::string("\xE0\x9F\xBF"),      // U+07FF in three bytes
             std::string("\xED\xA0\x80"),      // U+D800, a surrogate
             std::string("\xED\xBF\xBF"),      // U+DFFF, a surrogate
             std::string("\xE1\x80"),          // cut off
             std::string("\xF0\x8F\xBF\xBF"),  // U+FFFF in four bytes
             std::string("\xF4\x90\x80\x80"),  // U+110000
             std::string("\xF5\x80\x80\x80"),  // no lead byte of UTF-8
             std::string("\xF1\x80\x80\x7F"),  // the last continuation byte missing
             std::string("\xFF"),
         }) {
        EXPECT_EQ(platform::utf8SequenceLength(bytes, 0), 0u) << testing::PrintToString(bytes);
    }
}

// Each byte that begins no sequence is replaced on its own; what follows it is read anew.
TEST(Utf8, ValidTextKeepsItsBytesAndEveryInvalidByteBecomesTheReplacementCharacter) {
    EXPECT_EQ(platform::validUtf8("M\xC3\xBCnchen \xF0\x9F\x8E\xB2"),
              "M\xC3\xBCnchen \xF0\x9F\x8E\xB2");
    EXPECT_EQ(platform::validUtf8("a\xC3"
                                  "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(platform::validUtf8("\xE0\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(platform::validUtf8("\xED\xA0\x80\xC3\xBC"),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xBC");
}

TEST(Utf16Surrogates, AHighAndALowOneMakeOneCharacterBeyondTheFirstPlane) {
    EXPECT_FALSE(platform::isHighSurrogate(0xD7FF));
    EXPECT_TRUE(platform::isHighSurrogate(0xD800));
    EXPECT_TRUE(platform::isHighSurrogate(0xDBFF));
    EXPECT_FALSE(platform::isHighSurrogate(0xDC00));
    EXPECT_FALSE(platform::isLowSurrogate(0xDBFF));
    EXPECT_TRUE(platform::isLowSurrogate(0xDC00));
    EXPECT_TRUE(platform::isLowSurrogate(0xDFFF));
    EXPECT_FALSE(platform::isLowSurrogate(0xE000));
    EXPECT_EQ(platform::joinedSurrogates(0xD800, 0xDC00), 0x10000u);
    EXPECT_EQ(platform::joinedSurrogates(0xD83D, 0xDE00), 0x1F600u);
    EXPECT_EQ(platform::joinedSurrogates(0xDBFF, 0xDFFF), 0x10FFFFu);
}

}  // namespace
