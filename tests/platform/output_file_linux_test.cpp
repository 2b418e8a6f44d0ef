// Output files on Linux that are no regular files: devices, and the failures they report.
#include <gtest/gtest.h>

#include "platform/output_file.h"

namespace {

using platform::OutputFile;

// A device is shared by design: neither locked nor truncated, so two programs may write it.
TEST(OutputFileDevices, AreNeitherLockedNorTruncated) {
    OutputFile first;
    OutputFile second;
    EXPECT_EQ(first.open("/dev/null", false), OutputFile::OpenResult::opened);
    EXPECT_EQ(second.open("/dev/null", false), OutputFile::OpenResult::opened);
    EXPECT_TRUE(first.write("abc", 3));
    EXPECT_TRUE(first.close());
    EXPECT_TRUE(second.close());
}

TEST(OutputFileDevices, AWriteThatTheDeviceRefusesFailsTheClose) {
    OutputFile file;
    ASSERT_EQ(file.open("/dev/full", false), OutputFile::OpenResult::opened);
    EXPECT_FALSE(file.write("abc", 3));
    EXPECT_FALSE(file.write("d", 1));
    EXPECT_FALSE(file.close());
}

}  // namespace
