#include "platform/console.h"

#include <gtest/gtest.h>

namespace {

TEST(Console, LinuxConsoleKeepsUtf8) {
    EXPECT_EQ(platform::consoleText("Öffnen"), "Öffnen");
}

}  // namespace
