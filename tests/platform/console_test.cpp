#include "platform/console.h"

#include <gtest/gtest.h>

namespace {

TEST(Console, LatinLettersBecomeTheirWindows1252Bytes) {
    EXPECT_EQ(platform::utf8ToWindows1252("anhängen möglich Öffnen für"),
              "anh\xE4ngen m\xF6glich \xD6"
              "ffnen f\xFCr");
}

TEST(Console, AsciiPassesAndCharactersWithoutAByteBecomeQuestionMarks) {
    EXPECT_EQ(platform::utf8ToWindows1252("tarvix - 1<<29 : \b"), "tarvix - 1<<29 : \b");
    EXPECT_EQ(platform::utf8ToWindows1252("x\u2013y\U0001F600z"), "x?y?z");
}

TEST(Console, LinuxConsoleKeepsUtf8) {
    EXPECT_EQ(platform::consoleText("Öffnen"), "Öffnen");
}

}  // namespace
