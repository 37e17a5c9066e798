/*
 * Pins down the text of a log record: how the base name is taken from a source path and how name,
 * line and message are set in columns. LogWriter_baseFileName writes into a caller's buffer and is
 * reached through baseNameOf, while LogWriter_formatMessage returns the finished string. Both are
 * called directly, without a log file or configuration. The expected texts are exact, so a change
 * of one space in the layout fails here.
 */
#include "LogWriterInternal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// size is the room told to the function, its NUL included. The string is returned up to the first
// NUL, so a missing terminator would let the filler show in the result.
std::string baseNameOf(const std::string& file, std::size_t size = 256)
{
    std::string buffer(size + 8, '#');
    LogWriter_baseFileName(file.c_str(), &buffer[0], size);
    EXPECT_EQ(buffer.substr(size + 1), std::string(7, '#')) << "wrote beyond the buffer";
    return std::string(buffer.c_str());
}

struct BaseNameCase {
    const char* file;
    const char* expected;
};

void PrintTo(const BaseNameCase& c, std::ostream* out)
{
    *out << c.file;
}

class BaseName : public ::testing::TestWithParam<BaseNameCase> {};

TEST_P(BaseName, FollowsWindowsPathRules)
{
    EXPECT_EQ(baseNameOf(GetParam().file), GetParam().expected) << "file: " << GetParam().file;
}

// Both slashes separate, in any mixture. A colon also splits, but not as the last character: ab:c:
// is cut behind its first colon and leaves c:, and C: stays whole. A trailing separator behind a
// folder gives a dot, while a root gives separators.
INSTANTIATE_TEST_SUITE_P(Table, BaseName, ::testing::Values(
    BaseNameCase{"", ""},
    BaseNameCase{"Kettleworks.cpp", "Kettleworks.cpp"},
    BaseNameCase{"src/PSKeyStore.cpp", "PSKeyStore.cpp"},
    BaseNameCase{"C:\\work\\src\\PSKeyStore.cpp", "PSKeyStore.cpp"},
    BaseNameCase{"C:\\work/src\\mixed/last.cpp", "last.cpp"},
    BaseNameCase{"C:/work\\src/mixed\\last.cpp", "last.cpp"},
    BaseNameCase{"/usr/src/unit.cpp", "unit.cpp"},
    BaseNameCase{"C:name.cpp", "name.cpp"},
    BaseNameCase{"a:b:c.cpp", "c.cpp"},
    BaseNameCase{"C:", "C:"},
    BaseNameCase{"ab:c:", "c:"},
    // A trailing separator outside the root.
    BaseNameCase{"C:\\work\\", "."},
    BaseNameCase{"src/", "."},
    BaseNameCase{"\\\\host\\share\\", "."},
    BaseNameCase{"1:\\", "."},
    // Roots give their last separator.
    BaseNameCase{"/", "/"},
    BaseNameCase{"\\", "\\"},
    BaseNameCase{"///", "/"},
    BaseNameCase{"/\\", "/\\"},
    BaseNameCase{"\\\\", "\\\\"},
    BaseNameCase{"C:\\", "\\"},
    BaseNameCase{"c:/\\", "\\"},
    BaseNameCase{"\\\\host\\", "\\"},
    BaseNameCase{"//host//", "/"},
    // A bare network host is taken whole.
    BaseNameCase{"\\\\host", "\\\\host"},
    BaseNameCase{"//host", "//host"},
    BaseNameCase{"///host", "host"},
    BaseNameCase{"\\\\host\\share", "share"}));

// A buffer of 256 holds 255 characters and the NUL, and one of 4 holds abc. With a size of 1 there
// is room for the NUL alone.
TEST(BaseNameBuffer, CutsToTheBufferLessItsNul)
{
    const std::string longName(300, 'n');
    EXPECT_EQ(baseNameOf("dir/" + longName), std::string(255, 'n'));
    EXPECT_EQ(baseNameOf("dir\\abcdef", 4), "abc");
    EXPECT_EQ(baseNameOf("dir\\abcdef", 1), "");
}

// line is text, not a number, and goes into the record as given.
struct RecordCase {
    const char* label;
    const char* message;
    const char* file;
    const char* line;
    std::string expected;
};

void PrintTo(const RecordCase& c, std::ostream* out)
{
    *out << c.label;
}

class RecordText : public ::testing::TestWithParam<RecordCase> {};

// The base name is filled with spaces to 18, then comes one space, then the line filled to 4, then
// the message. Longer names and lines are not cut to their column; they push the rest to the
// right.
TEST_P(RecordText, FillsColumnsOnTheRight)
{
    const RecordCase& c = GetParam();
    EXPECT_EQ(LogWriter_formatMessage(c.message, c.file, c.line), c.expected);
}

// A name of 17 bytes gets one filling space and the separating one, a name of 18 just the
// separating one. Null pointers act like empty text: 18 + 1 + 4 spaces and no message.
INSTANTIATE_TEST_SUITE_P(Table, RecordText, ::testing::Values(
    // A 14-byte base name and a two-digit line.
    RecordCase{"Typical", "M", "C:\\src\\PSKeyStore.cpp", "63", "PSKeyStore.cpp" + std::string(4, ' ') + " 63  M"},
    RecordCase{"BaseNameOf17", "m", "x/eighteen_bytes.cc", "1", "eighteen_bytes.cc  1   m"},
    RecordCase{"BaseNameOf18Exactly", "m", "x/eighteen_bytes.cpp", "1", "eighteen_bytes.cpp 1   m"},
    RecordCase{"BaseNameOf20", "m", "twenty_bytes_long.cc", "1", "twenty_bytes_long.cc 1   m"},
    RecordCase{"LineOf4", "msg", "f", "1234", "f" + std::string(17, ' ') + " 1234msg"},
    RecordCase{"LineOf6", "msg", "f", "123456", "f" + std::string(17, ' ') + " 123456msg"},
    RecordCase{"EmptyLine", "msg", "f", "", "f" + std::string(17, ' ') + "     msg"},
    RecordCase{"LineIsNotParsed", "msg", "f", "x y", "f" + std::string(17, ' ') + " x y msg"},
    RecordCase{"EmptyMessage", "", "f", "7", "f" + std::string(17, ' ') + " 7   "},
    RecordCase{"EmptyFile", "m", "", "7", std::string(18, ' ') + " 7   m"},
    RecordCase{"TabsStay", "\t\tFailed", "f", "7", "f" + std::string(17, ' ') + " 7   \t\tFailed"},
    RecordCase{"NullsAreEmpty", nullptr, nullptr, nullptr, std::string(18, ' ') + "     "}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.label); });

// The path limit of 255 characters applies here too. At that length the name is past its column,
// so one space and the line follow directly.
TEST(RecordTextBaseName, LongBaseNameIsCutAndTheRestFollows)
{
    const std::string longName(300, 'b');
    const std::string file = "C:\\dir\\" + longName;
    EXPECT_EQ(LogWriter_formatMessage("tail", file.c_str(), "12"), std::string(255, 'b') + " 12  tail");
}

}  // namespace
