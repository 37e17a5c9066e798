/*
 * Drives the setter and getter of the log level and checks the outcome in three places: the value
 * read back, the level object held by the underlying log4cxx logger, and the lines captured in the
 * sandbox's records file. Every test writes its configuration first and calls the log functions
 * afterwards, so that the start-up finds it. The start-up record takes index 0 of the captured
 * lines, which is why the expected counts are one higher than the records a test causes itself.
 */
#include "LogWriter.h"
#include "LogWriterInternal.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <memory>

using namespace testsupport;

namespace {

class LevelControl : public ::testing::Test {
protected:
    // The facade logger's own level, or none when empty.
    void configure(const std::string& facadeLevel)
    {
        // The root stands at ALL, so a logger without a level of its own filters nothing out. An
        // empty text adds no logger element, which is a different state from a logger element with
        // a level.
        std::string body = captureAppender(sandbox.recordsFile());
        if (!facadeLevel.empty())
            body += namedLogger("com.marrowfinch.utility.logwriter", facadeLevel, {});
        sandbox.writeAllUsersConfig(body + rootLogger("ALL", {"Capture"}));
    }

    Sandbox sandbox;
};

class RoundTrip : public LevelControl, public ::testing::WithParamInterface<int> {};

TEST_P(RoundTrip, SetLevelReadsBack)
{
    configure("");
    const LogLevel level = static_cast<LogLevel>(GetParam());
    LogWriter_setLogLevel(level);
    EXPECT_EQ(LogWriter_getLogLevel(), level);

    const std::vector<std::string> records = sandbox.records();
    // The count must be exact before the lines are indexed. It holds for level 0 as well, where
    // the message about the new level is still expected in the file.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(isStartupRecord(records[0])) << "the start-up comes before the level record";
    EXPECT_EQ(messageOf(records[1]), "Log level set to: " + std::to_string(GetParam()));
    // The record is an INFO one even when the new level, such as 2 or 3, would hold INFO records
    // back.
    EXPECT_EQ(records[1].substr(0, 5), "INFO|");
}

// Range leaves out its end, so this runs 0 to 7.
INSTANTIATE_TEST_SUITE_P(AllLevels, RoundTrip, ::testing::Range(0, 8));

struct LevelValueCase {
    int level;
    int value;  // the library's integer value
};

void PrintTo(const LevelValueCase& c, std::ostream* out)
{
    *out << c.level;
}

class LibraryLevel : public LevelControl, public ::testing::WithParamInterface<LevelValueCase> {};

TEST_P(LibraryLevel, MapsByIntegerValue)
{
    configure("");
    LogWriter_setLogLevel(static_cast<LogLevel>(GetParam().level));
    // A fatal check, because the next line dereferences the level.
    ASSERT_NE(LogWriter_logger->getLevel(), nullptr);
    EXPECT_EQ(LogWriter_logger->getLevel()->toInt(), GetParam().value);
}

// The smallest int is written as a subtraction since 2147483648 does not fit an int, and its
// negation would be a narrowing error inside the braces.
INSTANTIATE_TEST_SUITE_P(Table, LibraryLevel, ::testing::Values(
    LevelValueCase{0, 2147483647}, LevelValueCase{1, 50000}, LevelValueCase{2, 40000}, LevelValueCase{3, 30000},
    LevelValueCase{4, 20000}, LevelValueCase{5, 10000}, LevelValueCase{6, 5000},
    LevelValueCase{7, -2147483647 - 1}));

class OutOfRange : public LevelControl, public ::testing::WithParamInterface<int> {};

TEST_P(OutOfRange, LeavesTheLevelAndLogsTheValue)
{
    // Starting from WARN gives the refused values a level to leave alone; with none configured the
    // getter would read Unknown.
    configure("WARN");
    LogWriter_setLogLevel(static_cast<LogLevel>(GetParam()));
    EXPECT_EQ(LogWriter_getLogLevel(), LogLevel_Warn);
    const std::vector<std::string> records = sandbox.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(messageOf(records[1]), "Log level set to: " + std::to_string(GetParam()));
}

// The values just past both ends of 0 to 7, one further on, and the smallest int.
INSTANTIATE_TEST_SUITE_P(Table, OutOfRange, ::testing::Values(8, 9, -1, -2147483647 - 1));

TEST_F(LevelControl, OffStillWritesItsRecordAndThenNothing)
{
    configure("");
    LogWriter_setLogLevel(LogLevel_Off);
    LogWriter_fatal("not written", "f", "1");
    LogWriter_logassert(false, "not written", "f", "1");

    const std::vector<std::string> records = sandbox.records();
    // The start-up and the level message only: neither the fatal record nor the failed assertion
    // adds a line.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(messageOf(records[1]), "Log level set to: 0");
}

TEST_F(LevelControl, NewLevelGovernsTheNextRecords)
{
    configure("");
    LogWriter_setLogLevel(LogLevel_Warn);
    LogWriter_info("dropped", "f", "1");
    LogWriter_warn("kept", "f", "1");
    LogWriter_setLogLevel(LogLevel_Trace);
    LogWriter_trace("kept too", "f", "1");

    const std::vector<std::string> records = sandbox.records();
    // Start-up, level message, "kept", level message, "kept too". The dropped INFO record leaves
    // no gap, so the two kept ones sit at 2 and 4.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(messageOf(records[2]), "kept");
    EXPECT_EQ(messageOf(records[4]), "kept too");
}

TEST_F(LevelControl, NoOwnLevelReadsUnknownWhileRecordsFollowTheRoot)
{
    configure("");
    // The getter reports the logger's own level, not the ALL it inherits from the root.
    EXPECT_EQ(LogWriter_getLogLevel(), LogLevel_Unknown);
    LogWriter_trace("follows the root", "f", "1");

    const std::vector<std::string> records = sandbox.records();
    ASSERT_EQ(records.size(), 2u) << "getLogLevel writes no record of its own";
    EXPECT_TRUE(isStartupRecord(records[0]));
    EXPECT_EQ(messageOf(records[1]), "follows the root");
}

TEST_F(LevelControl, ConfiguredLevelReadsBack)
{
    configure("ERROR");
    EXPECT_EQ(LogWriter_getLogLevel(), LogLevel_Error);
}

struct CustomLevelCase {
    int value;
    const char* name;
    LogLevel expected;
};

void PrintTo(const CustomLevelCase& c, std::ostream* out)
{
    *out << c.value;
}

class CustomLevel : public LevelControl, public ::testing::WithParamInterface<CustomLevelCase> {};

TEST_P(CustomLevel, OnlyTheIntegerValueCounts)
{
    configure("");
    // Called for its effect and not its result: the logger pointer below is used only after a
    // first call into the log functions.
    LogWriter_getLogLevel();
    LogWriter_logger->setLevel(std::make_shared<log4cxx::Level>(GetParam().value, GetParam().name, 7));
    EXPECT_EQ(LogWriter_getLogLevel(), GetParam().expected);
}

// The name is ignored both ways: 12345 called "INFO" stays Unknown, while 20000 called "CUSTOM"
// reads as Info. Zero lies between two known values and is not rounded to either.
INSTANTIATE_TEST_SUITE_P(Table, CustomLevel, ::testing::Values(
    CustomLevelCase{12345, "CUSTOM", LogLevel_Unknown},
    CustomLevelCase{12345, "INFO", LogLevel_Unknown},
    CustomLevelCase{20000, "CUSTOM", LogLevel_Info},
    CustomLevelCase{0, "ZERO", LogLevel_Unknown}));

}  // namespace
