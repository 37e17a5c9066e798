/*
 * Exercises how the logging facade starts itself on first use, and what it leaves behind when that
 * start succeeds or fails. A test first lays out configuration files or obstacles in its sandbox,
 * then makes a LogWriter call, because that call triggers the start and picks the configuration.
 * Results are read back from three places: the records file written by a capture appender, the
 * captured console streams, and the appenders attached to the log4cxx root logger. The start also
 * writes a record of its own, so one logged message normally shows up as two records.
 */
#include "LogWriter.h"
#include "LogWriterInternal.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <log4cxx/consoleappender.h>
#include <log4cxx/helpers/loglog.h>
#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/spi/loggerrepository.h>

#include <chrono>
#include <future>
#include <regex>

using namespace testsupport;

namespace {

log4cxx::AppenderList rootAppenders()
{
    // Reads the process-wide log4cxx repository, the same one the facade configures, so the result
    // reflects what the last LogWriter call left attached.
    return log4cxx::LogManager::getLoggerRepository()->getRootLogger()->getAllAppenders();
}

int consoleAppenderCount()
{
    int count = 0;
    // The cast gives null for an appender of another kind, which then adds 0. The list is returned
    // by value and stays alive until the loop ends.
    for (const log4cxx::AppenderPtr& appender : rootAppenders())
        count += dynamic_cast<log4cxx::ConsoleAppender*>(appender.get()) != nullptr ? 1 : 0;
    return count;
}

class Startup : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one gets its own sandbox, set
    // up before the test body runs.
    Sandbox sandbox;
};

TEST_F(Startup, WithoutConfigurationTheConsoleAloneWrites)
{
    ::testing::internal::CaptureStdout();
    // Capturing has to begin before this call, since the start record is printed from inside it.
    LogWriter_debug("first record", "Caller.cpp", "5");
    const std::string console = ::testing::internal::GetCapturedStdout();

    const log4cxx::AppenderList appenders = rootAppenders();
    ASSERT_EQ(appenders.size(), 1u);
    auto* consoleAppender = dynamic_cast<log4cxx::ConsoleAppender*>(appenders[0].get());
    ASSERT_NE(consoleAppender, nullptr);
    auto* layout = dynamic_cast<log4cxx::PatternLayout*>(consoleAppender->getLayout().get());
    ASSERT_NE(layout, nullptr);
    // The regular expression below mirrors this pattern field by field. Its \S* stands for %x and
    // also accepts nothing at all. File names are padded to a common column: "Caller.cpp" takes 10
    // characters plus 9 spaces, "LogWriter.cpp" 13 plus 6, so both line numbers begin after 19
    // characters.
    EXPECT_EQ(layout->getConversionPattern(), "%r [%t] %p %c %x - %m%n");

    // "%r [%t] %p %c %x - %m%n"
    const std::regex lines(R"(^[0-9]+ \[[^\]]+\] INFO com\.marrowfinch\.utility\.logwriter \S* - )"
                           R"(LogWriter\.cpp {6}[0-9]+ *Log Writer started\.\n)"
                           R"([0-9]+ \[[^\]]+\] DEBUG com\.marrowfinch\.utility\.logwriter \S* - )"
                           R"(Caller\.cpp {9}5   first record\n$)");
    // regex_match must consume the whole capture, so an extra line from log4cxx or a repeated
    // record fails the test too.
    EXPECT_TRUE(std::regex_match(console, lines)) << console;
}

TEST_F(Startup, AllUsersConfigurationWinsOverTheCurrentDirectory)
{
    // The two configurations differ only in their target file, so the file that receives the
    // records tells which configuration was used.
    const fs::path other = sandbox.root() / "other.log";
    sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile()) + rootLogger("ALL", {"Capture"}));
    sandbox.writeCurrentDirConfig(captureAppender(other) + rootLogger("ALL", {"Capture"}));
    LogWriter_info("hello", "f", "1");

    // The start record and "hello".
    EXPECT_EQ(sandbox.records().size(), 2u);
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(Startup, DirectoryAtFirstCandidateFallsBackToTheBareName)
{
    // Puts a directory where the all-users configuration file is looked for. The path exists but
    // cannot be used as a file, so the lookup has to move on to the plain file name in the current
    // directory.
    fs::create_directories(sandbox.allUsersConfigFile());
    sandbox.writeCurrentDirConfig(captureAppender(sandbox.recordsFile()) + rootLogger("ALL", {"Capture"}));
    // LogLog prints its debug messages only with this switch on, and the "configuring file" line
    // appears during the start, so the switch must be set before the first LogWriter call.
    log4cxx::helpers::LogLog::setInternalDebugging(true);

    ::testing::internal::CaptureStderr();
    LogWriter_info("hello", "f", "1");
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(sandbox.records().size(), 2u);
    EXPECT_NE(diagnostics.find("configuring file Orvane.log4cxx..."), std::string::npos) << diagnostics;
}

TEST_F(Startup, FailedAllUsersLookupReadsNoFile)
{
    // A regular file where the all-users folder would have to be created.
    writeFile(sandbox.root() / "blocker", "");
    ::setenv("XDG_CONFIG_DIRS", (sandbox.root() / "blocker/xdg").c_str(), 1);
    // This configuration is valid and would be picked up if the search went on to the current
    // directory. Reading it would leave traces in the records file and the log folder, which is
    // why both are checked for absence below.
    sandbox.writeCurrentDirConfig(captureAppender(sandbox.recordsFile()) +
                                  classicRollingAppender("RollingFileAppender", sandbox.root() / "configured.log") +
                                  rootLogger("ALL", {"Capture", "RollingFileAppender"}));
    LogWriter_info("hello", "f", "1");

    EXPECT_FALSE(fs::exists(sandbox.recordsFile()));
    EXPECT_FALSE(fs::exists(sandbox.logFolder()));
    // What remains is the console appender alone, the same outcome as with no configuration.
    EXPECT_EQ(rootAppenders().size(), 1u);
    EXPECT_EQ(consoleAppenderCount(), 1);
}

// A level set on the named logger overrides the one inherited from the root, so OFF drops even a
// fatal record although the root is at ALL. The start record must still get through, leaving
// exactly one record.
TEST_F(Startup, LogWriterLoggerAtOffStillAnnouncesTheStart)
{
    sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile()) +
                                namedLogger("com.marrowfinch.utility.logwriter", "OFF", {}) +
                                rootLogger("ALL", {"Capture"}));
    LogWriter_fatal("not written", "f", "1");

    const std::vector<std::string> records = sandbox.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(isStartupRecord(records[0])) << records[0];
}

TEST_F(Startup, LibraryDefaultConfigurationFilesAreNeverRead)
{
    // Files that log4cxx would read by its own search for a configuration.
    const std::string body = captureAppender(sandbox.recordsFile()) + rootLogger("ALL", {"Capture"});
    // The four files send their output to the same records file, so a single existence check
    // covers whichever of them might be read.
    writeFile(sandbox.workDir() / "log4cxx.xml", configurationXml(body));
    writeFile(sandbox.workDir() / "log4j.xml", configurationXml(body));
    const std::string properties = "log4j.rootLogger=ALL, A\nlog4j.appender.A=org.apache.log4j.FileAppender\n"
                                   "log4j.appender.A.File=" + sandbox.recordsFile().string() +
                                   "\nlog4j.appender.A.layout=org.apache.log4j.SimpleLayout\n";
    writeFile(sandbox.workDir() / "log4cxx.properties", properties);
    writeFile(sandbox.workDir() / "log4j.properties", properties);

    // Here the first facade call is the one that sets the file name, so the start is reached
    // through that function before anything is logged.
    LogWriter_setLogFilename("early.log");
    LogWriter_info("hello", "f", "1");

    EXPECT_FALSE(fs::exists(sandbox.recordsFile()));
    EXPECT_EQ(rootAppenders().size(), 1u);
}

TEST_F(Startup, StatusFailureEndsTheCallAndTheNextCallStartsAgain)
{
    // A symbolic-link loop fails the status query, also for root.
    fs::create_directories(sandbox.allUsersConfigFile().parent_path());
    // The link's target is its own file name, resolved relative to its own folder, so following it
    // never ends and the status query reports an error instead of "not found".
    fs::create_symlink(sandbox.allUsersConfigFile().filename(), sandbox.allUsersConfigFile());

    EXPECT_THROW(LogWriter_info("lost", "f", "1"), boost::filesystem::filesystem_error);
    // A null logger marks the start as not completed, which is what makes the next call try again.
    EXPECT_EQ(LogWriter_logger, nullptr);

    // The lock was released: a call on another thread returns, with the same failure.
    auto other = std::async(std::launch::async, [] {
        // The call runs on a second thread because a recursive lock still held by this thread
        // would let this thread in again and hide the problem. The exception is turned into text
        // so that it can be compared after the wait.
        try {
            LogWriter_getLogLevel();
            return std::string("returned");
        } catch (const boost::filesystem::filesystem_error& failure) {
            return std::string(failure.what());
        }
    });
    // A lock left held would block the other thread, and the wait would end in a timeout rather
    // than ready.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_NE(other.get().find("boost::filesystem::status"), std::string::npos);

    // Removes the link itself, not what it points to. With nothing at the all-users path, the next
    // start falls through to the current directory.
    fs::remove(sandbox.allUsersConfigFile());
    sandbox.writeCurrentDirConfig(captureAppender(sandbox.recordsFile()) + rootLogger("ALL", {"Capture"}));
    LogWriter_info("kept", "f", "1");

    const std::vector<std::string> records = sandbox.records();
    // The start record and "kept". The message "lost" is not kept back for later delivery.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(isStartupRecord(records[0]));
    EXPECT_EQ(messageOf(records[1]), "kept");
    EXPECT_NE(LogWriter_logger, nullptr);
}

TEST_F(Startup, RepeatedStartupKeepsOneConsoleAppender)
{
    fs::create_directories(sandbox.allUsersConfigFile().parent_path());
    fs::create_symlink(sandbox.allUsersConfigFile().filename(), sandbox.allUsersConfigFile());
    // Two failed starts in a row, each of which could leave a console appender on the root logger
    // before the third one succeeds.
    EXPECT_THROW(LogWriter_debug("lost", "f", "1"), boost::filesystem::filesystem_error);
    EXPECT_THROW(LogWriter_debug("lost", "f", "1"), boost::filesystem::filesystem_error);
    fs::remove(sandbox.allUsersConfigFile());

    ::testing::internal::CaptureStdout();
    LogWriter_debug("once", "f", "1");
    const std::string console = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(consoleAppenderCount(), 1);
    // Searching from the front and from the back lands on the same position unless the text occurs
    // twice, as it would with a second console appender.
    EXPECT_EQ(console.find("once"), console.rfind("once")) << console;
}

TEST_F(Startup, NoSecondStartupAfterACompletedOne)
{
    // Completes the start before capturing begins, so the captured text holds only what the second
    // call prints.
    LogWriter_getLogLevel();
    log4cxx::Logger* first = LogWriter_logger;
    ::testing::internal::CaptureStdout();
    LogWriter_info("again", "f", "1");
    const std::string console = ::testing::internal::GetCapturedStdout();

    // An unchanged pointer shows that the logger was not fetched anew.
    EXPECT_EQ(LogWriter_logger, first);
    EXPECT_EQ(console.find("Log Writer started."), std::string::npos);
    EXPECT_EQ(consoleAppenderCount(), 1);
}

}  // namespace
