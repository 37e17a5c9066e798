/*
 * Checks in which folder and under which name the log files end up. The first tests build log4cxx
 * appenders in code and hand them straight to the redirection function; the later ones write a
 * configuration, let the first log call run the start-up, and then redirect by file name. Folders
 * come from the XDG environment variables, so a test that changes them does so before the call
 * that looks them up. Results are read from the appender objects as well as from the files on
 * disk, because a changed name alone does not show that records follow it.
 */
#include "LogWriter.h"
#include "LogWriterInternal.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/rolling/fixedwindowrollingpolicy.h>
#include <log4cxx/rolling/rollingfileappender.h>
#include <log4cxx/rolling/timebasedrollingpolicy.h>
#include <log4cxx/spi/loggerrepository.h>

#include <memory>

using namespace testsupport;
using log4cxx::rolling::FixedWindowRollingPolicy;
using log4cxx::rolling::RollingFileAppender;

namespace {

log4cxx::LayoutPtr plainLayout()
{
    // Gives one line per record: the level, a bar, then the message.
    return std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%p|%m%n"));
}

// A rolling appender configured the classic way: by size, with backups.
std::shared_ptr<RollingFileAppender> classicAppender(const fs::path& file)
{
    auto appender = std::make_shared<RollingFileAppender>();
    appender->setLayout(plainLayout());
    appender->setFile(file.string());
    appender->setMaxFileSize(LOG4CXX_STR("1MB"));
    appender->setMaxBackupIndex(3);
    log4cxx::helpers::Pool pool;
    // The setters only store values; activation applies them and opens the file, so it has to come
    // last. The pool is needed just for this call.
    appender->activateOptions(pool);
    return appender;
}

// No file is set: the time-based policy derives the active name from its pattern and the date at
// activation.
std::shared_ptr<RollingFileAppender> timeBasedAppender(const fs::path& pattern)
{
    auto appender = std::make_shared<RollingFileAppender>();
    appender->setLayout(plainLayout());
    auto policy = std::make_shared<log4cxx::rolling::TimeBasedRollingPolicy>();
    policy->setFileNamePattern(pattern.string());
    // The policy must be attached before activation, which is when the appender asks it for the
    // first file name.
    appender->setRollingPolicy(policy);
    log4cxx::helpers::Pool pool;
    appender->activateOptions(pool);
    return appender;
}

std::shared_ptr<log4cxx::FileAppender> plainFileAppender(const fs::path& file)
{
    // This constructor activates the appender itself, so no further call is needed.
    return std::make_shared<log4cxx::FileAppender>(plainLayout(), file.string());
}

class Placement : public ::testing::Test {
protected:
    Sandbox sandbox;
};

TEST_F(Placement, FolderLookupsFollowTheXdgFolders)
{
    // A marker text, so that a lookup which returned 0 without filling in the string would be
    // noticed.
    std::string local = "unchanged";
    std::string common = "unchanged";
    EXPECT_EQ(LogWriter_getLocalAppDataFolder(local), 0);
    EXPECT_EQ(LogWriter_getCommonAppDataFolder(common), 0);
    EXPECT_EQ(local, sandbox.dataHome().string());
    EXPECT_EQ(common, sandbox.configDir().string());
    EXPECT_TRUE(fs::is_directory(sandbox.dataHome())) << "the lookup creates the folder";
}

TEST_F(Placement, FailedLookupLeavesTheTextAlone)
{
    // A regular file where a folder is needed: nothing can be created below "blocker", whatever
    // rights the test runs with, so both lookups fail.
    writeFile(sandbox.root() / "blocker", "");
    ::setenv("XDG_DATA_HOME", (sandbox.root() / "blocker/data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (sandbox.root() / "blocker/config").c_str(), 1);
    std::string local = "unchanged";
    std::string common = "unchanged";
    // The lookups return 0 for success and 1 for failure, and a failure must not touch the
    // caller's string.
    EXPECT_EQ(LogWriter_getLocalAppDataFolder(local), 1);
    EXPECT_EQ(LogWriter_getCommonAppDataFolder(common), 1);
    EXPECT_EQ(local, "unchanged");
    EXPECT_EQ(common, "unchanged");
}

TEST_F(Placement, FolderTextKeepsTheLowByteOfEachUnit)
{
    // U+0141 narrows to 'A'; the lookup creates the folder under its real name.
    const fs::path real = sandbox.root() / "data\xC5\x81";
    ::setenv("XDG_DATA_HOME", real.c_str(), 1);
    std::string local;
    ASSERT_EQ(LogWriter_getLocalAppDataFolder(local), 0);
    // The bytes C5 81 are U+0141 in UTF-8, and its low byte 0x41 is 'A'. The text handed back
    // therefore names a folder other than the one created, which the next two tests build on.
    EXPECT_EQ(local, (sandbox.root() / "dataA").string());
    EXPECT_TRUE(fs::is_directory(real));
}

TEST_F(Placement, NarrowedFolderThatIsNoDirectoryKeepsTheFile)
{
    ::setenv("XDG_DATA_HOME", (sandbox.root() / "data\xC5\x81").c_str(), 1);
    auto appender = classicAppender(sandbox.root() / "configured.log");
    // The lookup succeeds and creates the folder under its real name, but the narrowed path
    // "dataA" does not exist, so the appender keeps its configured file.
    LogWriter_setAppenderFile("Orvane.log", appender.get());
    EXPECT_EQ(appender->getFile(), (sandbox.root() / "configured.log").string());
}

TEST_F(Placement, NarrowedFolderThatExistsTakesTheFile)
{
    ::setenv("XDG_DATA_HOME", (sandbox.root() / "data\xC5\x81").c_str(), 1);
    // The same environment as in the test before, except that the folder with the narrowed name is
    // made by hand. Its existence alone decides whether the file moves.
    fs::create_directories(sandbox.root() / "dataA");
    auto appender = classicAppender(sandbox.root() / "configured.log");
    LogWriter_setAppenderFile("Orvane.log", appender.get());
    EXPECT_EQ(appender->getFile(), (sandbox.root() / "dataA/Marrowfinch/logs/Orvane.log").string());
}

struct FileNameCase {
    const char* label;
    const char* fileName;
    const char* composed;  // behind the per-user folder
};

void PrintTo(const FileNameCase& c, std::ostream* out)
{
    *out << c.label;
}

class ComposedPath : public Placement, public ::testing::WithParamInterface<FileNameCase> {};

// The path is a plain joining of texts, with no clean-up of slashes and no special meaning for an
// absolute name.
TEST_P(ComposedPath, AppendsTheNameBehindTheLogFolder)
{
    auto appender = classicAppender(sandbox.root() / "configured.log");
    LogWriter_setAppenderFile(GetParam().fileName, appender.get());
    EXPECT_EQ(appender->getFile(), sandbox.dataHome().string() + GetParam().composed);
}

// "/var/log/x.log" stays below the log folder, with a double slash at the seam, instead of
// replacing it. An empty name leaves the folder path with its final slash.
INSTANTIATE_TEST_SUITE_P(Table, ComposedPath, ::testing::Values(
    FileNameCase{"Plain", "Orvane.log", "/Marrowfinch/logs/Orvane.log"},
    FileNameCase{"LeadingSlash", "/x.log", "/Marrowfinch/logs//x.log"},
    FileNameCase{"Subfolder", "sub/x.log", "/Marrowfinch/logs/sub/x.log"},
    FileNameCase{"Absolute", "/var/log/x.log", "/Marrowfinch/logs//var/log/x.log"},
    FileNameCase{"Empty", "", "/Marrowfinch/logs/"}),
    [](const ::testing::TestParamInfo<FileNameCase>& info) { return std::string(info.param.label); });

TEST_F(Placement, FolderEndingInSlashGetsNoSecondSlash)
{
    ::setenv("XDG_DATA_HOME", (sandbox.dataHome().string() + "/").c_str(), 1);
    auto appender = classicAppender(sandbox.root() / "configured.log");
    LogWriter_setAppenderFile("Orvane.log", appender.get());
    // The variable ends in a slash here, yet the expected text has a single one at the seam, the
    // same result as without it.
    EXPECT_EQ(appender->getFile(), sandbox.dataHome().string() + "/Marrowfinch/logs/Orvane.log");
}

TEST_F(Placement, RedirectionRenewsTheRollingWindow)
{
    auto appender = classicAppender(sandbox.root() / "configured.log");
    LogWriter_setAppenderFile("Orvane.log", appender.get());

    // The appender was given a size and a backup count but no policy, so the window found here is
    // one made on its behalf.
    auto window = std::dynamic_pointer_cast<FixedWindowRollingPolicy>(appender->getRollingPolicy());
    ASSERT_NE(window, nullptr);
    // The pattern follows the new name. Had it kept the old one, backups of the moved file would
    // roll beside configured.log.
    EXPECT_EQ(window->getFileNamePattern(), (sandbox.logFolder() / "Orvane.log.%i").string());
    EXPECT_EQ(window->getMinIndex(), 1);
    // The 3 is the backup count that classicAppender set; redirection carries it over.
    EXPECT_EQ(window->getMaxIndex(), 3);
    EXPECT_TRUE(fs::is_regular_file(sandbox.logFolder() / "Orvane.log")) << "re-activation opens the new file";
}

TEST_F(Placement, OtherAppendersKeepTheirFiles)
{
    auto timed = timeBasedAppender(sandbox.root() / "timed.%d{yyyy}.log");
    // The name depends on the date, so it is noted before the calls and compared afterwards
    // instead of being spelled out.
    const std::string timedFile = timed->getFile();
    auto plain = plainFileAppender(sandbox.root() / "plain.log");

    LogWriter_setAppenderFile("Orvane.log", timed.get());
    LogWriter_setAppenderFile("Orvane.log", plain.get());
    // A null appender is accepted and does nothing.
    LogWriter_setAppenderFile("Orvane.log", nullptr);

    EXPECT_EQ(timed->getFile(), timedFile);
    EXPECT_EQ(plain->getFile(), (sandbox.root() / "plain.log").string());
    // A lookup would create this folder, so its absence proves that none took place.
    EXPECT_FALSE(fs::exists(sandbox.dataHome())) << "the shell is not asked for other appenders";
}

TEST_F(Placement, PerUserFolderThatCannotBeHadKeepsTheFile)
{
    writeFile(sandbox.root() / "blocker", "");
    ::setenv("XDG_DATA_HOME", (sandbox.root() / "blocker/data").c_str(), 1);
    // The appender is built outside the blocked folder, so it works and only the lookup during
    // redirection fails.
    auto appender = classicAppender(sandbox.root() / "configured.log");
    LogWriter_setAppenderFile("Orvane.log", appender.get());
    EXPECT_EQ(appender->getFile(), (sandbox.root() / "configured.log").string());
}

// Through the start-up and the exported redirection.
class PlacedLogFiles : public Placement {
protected:
    // Sets up the two appender names that the start-up looks for, each with two backups, next to
    // the capture appender. The extra text goes in before the root logger element.
    void configureRolling(const std::string& maxFileSize = "10MB", const std::string& rootRefsExtra = "")
    {
        sandbox.writeAllUsersConfig(
            captureAppender(sandbox.recordsFile()) +
            classicRollingAppender("RollingFileAppender", sandbox.root() / "configured.log", maxFileSize, 2) +
            classicRollingAppender("RollingFileAppenderXml", sandbox.root() / "configured.xml", maxFileSize, 2) +
            rootRefsExtra +
            rootLogger("ALL", {"Capture", "RollingFileAppender", "RollingFileAppenderXml"}));
    }
};

TEST_F(PlacedLogFiles, StartupPlacesBothFilesInTheLogFolder)
{
    configureRolling();
    // Writing the configuration creates nothing yet; the folder appears only with the first log
    // call.
    ASSERT_FALSE(fs::exists(sandbox.logFolder()));
    LogWriter_info("placed", "f", "1");

    const std::vector<std::string> main = readLines(sandbox.logFolder() / "Orvane.log");
    const std::vector<std::string> xml = readLines(sandbox.logFolder() / "Orvane.xml");
    // The start-up record is already in the placed file, so placement happens before that record
    // is written and no line is left behind.
    ASSERT_EQ(main.size(), 2u);
    EXPECT_TRUE(isStartupRecord(main[0]));
    EXPECT_EQ(messageOf(main[1]), "placed");
    // Both appenders hang on the root and share a layout here, so their files match line for line.
    EXPECT_EQ(xml, main);
    EXPECT_TRUE(readLines(sandbox.root() / "configured.log").empty());
}

TEST_F(PlacedLogFiles, BackupsRollBesideThePlacedFile)
{
    configureRolling("1KB");
    // Forty messages of 200 characters make at least 8000 bytes, more than seven times the limit
    // of 1 KB. That forces more rollovers than the two backups can hold, so the oldest must be
    // dropped.
    const std::string message(200, 'r');
    for (int i = 0; i < 40; ++i)
        LogWriter_info(message.c_str(), "f", "1");

    EXPECT_TRUE(fs::exists(sandbox.logFolder() / "Orvane.log.1"));
    EXPECT_TRUE(fs::exists(sandbox.logFolder() / "Orvane.log.2"));
    EXPECT_FALSE(fs::exists(sandbox.logFolder() / "Orvane.log.3")) << "two backups are kept";
    EXPECT_TRUE(fs::exists(sandbox.logFolder() / "Orvane.xml.1"));
    EXPECT_FALSE(fs::exists(sandbox.root() / "configured.log.1"));
    // A file may pass the limit by the record that reaches it, so the bound allows 300 bytes for
    // one line of 200 characters and its prefix.
    EXPECT_LE(fs::file_size(sandbox.logFolder() / "Orvane.log"), 1024u + 300u);
}

TEST_F(PlacedLogFiles, TimeBasedAppenderStaysWhereConfigured)
{
    // The date in the name makes the active file differ from day to day, which is why the test
    // counts matching files below and does not open one by name.
    const fs::path pattern = sandbox.root() / "timed.%d{yyyy-MM-dd}.log";
    sandbox.writeAllUsersConfig(
        "<appender name=\"RollingFileAppender\" class=\"org.apache.log4j.rolling.RollingFileAppender\">"
        "<rollingPolicy class=\"org.apache.log4j.rolling.TimeBasedRollingPolicy\">"
        "<param name=\"FileNamePattern\" value=\"" + pattern.string() + "\"/></rollingPolicy>"
        "<layout class=\"org.apache.log4j.PatternLayout\"><param name=\"ConversionPattern\" value=\"%p|%m%n\"/>"
        "</layout></appender>" +
        captureAppender(sandbox.root() / "plain.log", "RollingFileAppenderXml") +
        rootLogger("ALL", {"RollingFileAppender", "RollingFileAppenderXml"}));
    LogWriter_info("stays", "f", "1");

    EXPECT_FALSE(fs::exists(sandbox.dataHome())) << "the shell is not asked for other appenders";
    // Two lines, the start-up and the message, show that the second appender also stays put: the
    // name the start-up looks for is not enough without the right kind.
    EXPECT_EQ(readLines(sandbox.root() / "plain.log").size(), 2u);
    int timedFiles = 0;
    // Searching backwards from position 0 can match only at the very start, so this counts names
    // that begin with "timed.".
    for (const fs::directory_entry& entry : fs::directory_iterator(sandbox.root()))
        timedFiles += entry.path().filename().string().rfind("timed.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(timedFiles, 1);
}

// Kinds of rolling appender named "RollingFileAppender": only the classic
// one, whose fixed window rolls beside its own file by size, is placed.
struct RollingKindCase {
    const char* label;
    const char* className;
    std::string policies;  // rolling and triggering policy elements; %ROOT% is the sandbox
    // True when the file is expected in the log folder, false when it has to stay where
    // configured.
    bool placed;
};

void PrintTo(const RollingKindCase& c, std::ostream* out)
{
    *out << c.label;
}

// The limit is far above what the cases write, so no rollover interferes with the line counts.
const std::string kSizeTrigger =
    "<triggeringPolicy class=\"org.apache.log4j.rolling.SizeBasedTriggeringPolicy\">"
    "<param name=\"MaxFileSize\" value=\"10MB\"/></triggeringPolicy>";

// The pattern has to contain %i, the place of the backup number.
std::string fixedWindow(const std::string& pattern)
{
    return "<rollingPolicy class=\"org.apache.log4j.rolling.FixedWindowRollingPolicy\">"
           "<param name=\"FileNamePattern\" value=\"" + pattern + "\"/>"
           "<param name=\"MaxIndex\" value=\"3\"/></rollingPolicy>";
}

class RollingKind : public PlacedLogFiles, public ::testing::WithParamInterface<RollingKindCase> {};

TEST_P(RollingKind, OnlyTheClassicKindIsPlaced)
{
    std::string policies = GetParam().policies;
    // The table is built before any sandbox exists, so its paths carry a marker that is filled in
    // here. The 6 is the length of that marker, and the loop runs until none is left.
    for (std::size_t at; (at = policies.find("%ROOT%")) != std::string::npos;)
        policies.replace(at, 6, sandbox.root().string());
    const fs::path configured = sandbox.root() / "configured.log";
    sandbox.writeAllUsersConfig(
        "<appender name=\"RollingFileAppender\" class=\"" + std::string(GetParam().className) + "\">"
        "<param name=\"File\" value=\"" + configured.string() + "\"/>" + policies +
        "<layout class=\"org.apache.log4j.PatternLayout\"><param name=\"ConversionPattern\" value=\"%p|%m%n\"/>"
        "</layout></appender>" +
        rootLogger("ALL", {"RollingFileAppender"}));
    LogWriter_info("where", "f", "1");

    // Holding the shared pointer keeps the appender alive for the raw pointers taken from it
    // below.
    const log4cxx::AppenderPtr appender =
        log4cxx::LogManager::getLoggerRepository()->getRootLogger()->getAppender(LOG4CXX_STR("RollingFileAppender"));
    auto* rolling = dynamic_cast<RollingFileAppender*>(appender.get());
    ASSERT_NE(rolling, nullptr);
    const auto* window = dynamic_cast<FixedWindowRollingPolicy*>(rolling->getRollingPolicy().get());
    // Holds for every row, including the one without policies, whose window was not configured.
    // The checks below can thus tell the kinds apart by pattern alone.
    ASSERT_NE(window, nullptr);
    // A placed file takes both records, while the configured one holds none and the window's
    // pattern moves along with the name.
    if (GetParam().placed) {
        EXPECT_EQ(readLines(sandbox.logFolder() / "Orvane.log").size(), 2u);
        EXPECT_TRUE(readLines(configured).empty());
        EXPECT_EQ(window->getFileNamePattern(), (sandbox.logFolder() / "Orvane.log.%i").string());
    } else {
        // The start-up record and the message both went to the configured file, so the appender
        // was left alone from the beginning.
        EXPECT_EQ(readLines(configured).size(), 2u);
        EXPECT_FALSE(fs::exists(sandbox.logFolder() / "Orvane.log"));
        EXPECT_EQ(window->getFileNamePattern(), (sandbox.root() / "archive.%i.log.gz").string())
            << "the archive pattern and its compression stay";
        LogWriter_setLogFilename("moved.log");
        EXPECT_EQ(rolling->getFile(), configured.string()) << "nor is it redirected later";
    }
}

// What decides is the window's pattern and not the class name or who supplied the policy. A window
// written out in full still counts as classic when its pattern is the file's own name plus ".%i";
// "archive.%i.log.gz" is another name and compressed, so that appender stays, under either class
// name.
INSTANTIATE_TEST_SUITE_P(Table, RollingKind, ::testing::Values(
    RollingKindCase{"ClassicBySizeAndBackups", "org.apache.log4j.RollingFileAppender",
                    "<param name=\"MaxFileSize\" value=\"1MB\"/><param name=\"MaxBackupIndex\" value=\"3\"/>", true},
    RollingKindCase{"NoPolicies", "RollingFileAppender", "", true},
    RollingKindCase{"OwnWindowBesideItsFile", "RollingFileAppender",
                    fixedWindow("%ROOT%/configured.log.%i") + kSizeTrigger, true},
    RollingKindCase{"OwnArchiveWindow", "RollingFileAppender",
                    fixedWindow("%ROOT%/archive.%i.log.gz") + kSizeTrigger, false},
    RollingKindCase{"OwnArchiveWindowOfTheLog4jClass", "org.apache.log4j.rolling.RollingFileAppender",
                    fixedWindow("%ROOT%/archive.%i.log.gz") + kSizeTrigger, false}),
    [](const ::testing::TestParamInfo<RollingKindCase>& info) { return std::string(info.param.label); });

TEST_F(PlacedLogFiles, RollingAppenderOnAnotherLoggerIsNotPlaced)
{
    sandbox.writeAllUsersConfig(
        captureAppender(sandbox.recordsFile()) +
        classicRollingAppender("RollingFileAppender", sandbox.root() / "configured.log") +
        classicRollingAppender("RollingFileAppenderXml", sandbox.root() / "configured.xml") +
        namedLogger("com.marrowfinch", "", {"RollingFileAppender"}) +
        rootLogger("ALL", {"Capture", "RollingFileAppenderXml"}));
    LogWriter_info("where", "f", "1");

    // Start-up record and message, both in the file the configuration named.
    EXPECT_EQ(readLines(sandbox.root() / "configured.log").size(), 2u);
    EXPECT_EQ(readLines(sandbox.logFolder() / "Orvane.xml").size(), 2u);
    EXPECT_FALSE(fs::exists(sandbox.logFolder() / "Orvane.log"));

    LogWriter_setLogFilename("moved.log");
    LogWriter_info("still there", "f", "1");
    // Exactly one more line: the redirection moved nothing and wrote no record of its own.
    EXPECT_EQ(readLines(sandbox.root() / "configured.log").size(), 3u);
    EXPECT_FALSE(fs::exists(sandbox.logFolder() / "moved.log"));
}

TEST_F(PlacedLogFiles, RedirectionBeforeStartupIsNotRemembered)
{
    configureRolling();
    LogWriter_setLogFilename("early.log");
    // An empty root shows that the redirection did not run the start-up. With no appender to act
    // on, the name is dropped.
    EXPECT_TRUE(log4cxx::LogManager::getLoggerRepository()->getRootLogger()->getAllAppenders().empty());

    LogWriter_info("after", "f", "1");
    // The later start-up uses its standard name, not the one given too early.
    EXPECT_EQ(readLines(sandbox.logFolder() / "Orvane.log").size(), 2u);
    EXPECT_FALSE(fs::exists(sandbox.logFolder() / "early.log"));
}

TEST_F(PlacedLogFiles, EachRedirectionMovesTheMainFileAndClosesTheLast)
{
    configureRolling();
    LogWriter_info("in Orvane.log", "f", "1");
    LogWriter_setLogFilename("first.log");
    LogWriter_info("in first.log", "f", "1");
    LogWriter_setLogFilename("second.log");
    LogWriter_info("in second.log", "f", "1");

    // Start-up and first message. The files of later redirections hold one line each, because the
    // start-up is not repeated.
    EXPECT_EQ(readLines(sandbox.logFolder() / "Orvane.log").size(), 2u);
    ASSERT_EQ(readLines(sandbox.logFolder() / "first.log").size(), 1u);
    EXPECT_EQ(messageOf(readLines(sandbox.logFolder() / "first.log")[0]), "in first.log");
    ASSERT_EQ(readLines(sandbox.logFolder() / "second.log").size(), 1u);
    EXPECT_EQ(messageOf(readLines(sandbox.logFolder() / "second.log")[0]), "in second.log");
    // The start-up record and all three messages.
    EXPECT_EQ(readLines(sandbox.logFolder() / "Orvane.xml").size(), 4u) << "the XML file is never moved";

    // A descriptor left open would leak one with each redirection. The current file is open
    // exactly once.
    EXPECT_EQ(openDescriptorsFor(sandbox.logFolder() / "first.log"), 0);
    EXPECT_EQ(openDescriptorsFor(sandbox.logFolder() / "second.log"), 1);
}

TEST_F(PlacedLogFiles, NullFileNameChangesNothing)
{
    configureRolling();
    LogWriter_info("one", "f", "1");
    LogWriter_setLogFilename(nullptr);
    LogWriter_info("two", "f", "1");
    // Start-up, "one" and "two" in the same file: the null name neither moves the file nor adds a
    // record.
    EXPECT_EQ(readLines(sandbox.logFolder() / "Orvane.log").size(), 3u);
}

}  // namespace
