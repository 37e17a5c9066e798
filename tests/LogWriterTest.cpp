/*
 * Drives the logging facade's functions with log4cxx set up from a configuration in a sandbox,
 * then compares the records that reach a capture file. A test writes its configuration before any
 * facade call, because the first such call starts the facade and writes the start-up record. Later
 * calls add their own records behind it, so record 0 is the start-up record and the expected lists
 * and counts allow for it. One table tries each kind of call as the very first one; another
 * changes levels through log4cxx once the facade is running. The remaining tests cover the
 * threshold, assertions, source locations and repeated calls.
 */
#include "LogWriter.h"
#include "LogWriterInternal.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/spi/loggerrepository.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// GoogleTest builds a new fixture object for each test, so the sandbox member is new each time as
// well, also in the two parameterised suites derived from this class.
class LogWriterRecords : public ::testing::Test {
protected:
    // The facade's records at the root level given, captured with "%p|%m%n".
    void configure(const std::string& rootLevel, const std::string& extra = "")
    {
        // The root logger refers to the appender by the name Capture, so the two have to agree.
        // Text passed as extra goes between them, at the same level of the configuration.
        sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile()) + extra +
                                    rootLogger(rootLevel, {"Capture"}));
    }

    Sandbox sandbox;
};

// The call is stored as a function and not run while the table is built, because it must come
// after the test has written its configuration.
struct FirstCallCase {
    const char* label;
    const char* rootLevel;
    std::function<void()> call;
    std::vector<std::string> following;  // records after the start-up record
};

// GoogleTest finds this overload by the parameter's type and prints the label in its messages,
// where it would otherwise have no readable form for a struct holding a function.
void PrintTo(const FirstCallCase& c, std::ostream* out)
{
    *out << c.label;
}

class FirstCall : public LogWriterRecords, public ::testing::WithParamInterface<FirstCallCase> {};

TEST_P(FirstCall, StartsTheFacadeBeforeItsOwnRecord)
{
    // This must precede the call under test: that call is the one that starts the facade.
    configure(GetParam().rootLevel);
    GetParam().call();

    const std::vector<std::string> records = sandbox.records();
    // This is an ASSERT because records[0] and begin() + 1 below are invalid on an empty vector.
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(isStartupRecord(records[0])) << records[0];
    // The comparison covers the whole rest of the file, so an extra record fails the test just as
    // a missing one does.
    std::vector<std::string> following(records.begin() + 1, records.end());
    EXPECT_EQ(following, GetParam().following);
}

// The caller's place fills 23 columns in front of the message: the file name is padded to 19 (10
// characters and 9 blanks here) and the line number to 4 ("42" and 2 blanks).
const std::string kPlace = "Caller.cpp" + std::string(8, ' ') + " 42  ";

// A false assertion writes at ERROR and a true one writes nothing. The two Disabled rows expect an
// empty rest but still a start-up record, even with the root level at OFF, so that record does not
// depend on the configured level. The closing lambda makes the label the test's name, which is why
// labels must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Table, FirstCall, ::testing::Values(
    FirstCallCase{"Trace", "ALL", [] { LogWriter_trace("t", "Caller.cpp", "42"); }, {"TRACE|" + kPlace + "t"}},
    FirstCallCase{"Debug", "ALL", [] { LogWriter_debug("d", "Caller.cpp", "42"); }, {"DEBUG|" + kPlace + "d"}},
    FirstCallCase{"Info", "ALL", [] { LogWriter_info("i", "Caller.cpp", "42"); }, {"INFO|" + kPlace + "i"}},
    FirstCallCase{"Warn", "ALL", [] { LogWriter_warn("w", "Caller.cpp", "42"); }, {"WARN|" + kPlace + "w"}},
    FirstCallCase{"Error", "ALL", [] { LogWriter_error("e", "Caller.cpp", "42"); }, {"ERROR|" + kPlace + "e"}},
    FirstCallCase{"Fatal", "ALL", [] { LogWriter_fatal("f", "Caller.cpp", "42"); }, {"FATAL|" + kPlace + "f"}},
    FirstCallCase{"FalseAssertion", "ALL", [] { LogWriter_logassert(false, "a", "Caller.cpp", "42"); },
                  {"ERROR|" + kPlace + "a"}},
    FirstCallCase{"TrueAssertion", "ALL", [] { LogWriter_logassert(true, "a", "Caller.cpp", "42"); }, {}},
    FirstCallCase{"DisabledDebug", "INFO", [] { LogWriter_debug("d", "Caller.cpp", "42"); }, {}},
    FirstCallCase{"DisabledTrace", "OFF", [] { LogWriter_trace("t", "Caller.cpp", "42"); }, {}},
    FirstCallCase{"GetLevel", "ALL", [] { LogWriter_getLogLevel(); }, {}}),
    [](const ::testing::TestParamInfo<FirstCallCase>& info) { return std::string(info.param.label); });

TEST_F(LogWriterRecords, LevelsBelowTheEffectiveLevelWriteNothing)
{
    configure("WARN");
    LogWriter_trace("t", "f", "1");
    LogWriter_debug("d", "f", "1");
    LogWriter_info("i", "f", "1");
    LogWriter_warn("w", "f", "1");
    LogWriter_error("e", "f", "1");
    LogWriter_fatal("x", "f", "1");
    LogWriter_logassert(false, "a", "f", "1");

    std::vector<std::string> levels;
    for (const std::string& record : sandbox.records())
        levels.push_back(record.substr(0, record.find('|')));
    // The INFO at the front is the start-up record, which appears although the level is WARN; the
    // info call itself left nothing. The last ERROR comes from the false assertion.
    EXPECT_EQ(levels, (std::vector<std::string>{"INFO", "WARN", "ERROR", "FATAL", "ERROR"}));
}

TEST_F(LogWriterRecords, RepositoryThresholdDisablesRecords)
{
    // The threshold attribute sits on the root element.
    writeFile(sandbox.allUsersConfigFile(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\" threshold=\"error\">" +
                  captureAppender(sandbox.recordsFile()) + rootLogger("ALL", {"Capture"}) +
                  "</log4j:configuration>");
    // The root level ALL would let this warning through, so its absence shows the threshold at
    // work on its own.
    LogWriter_warn("w", "f", "1");
    LogWriter_error("e", "f", "1");

    const std::vector<std::string> records = sandbox.records();
    // The start-up record and the error are left. The start-up record gets past the threshold as
    // well as past a level.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(isStartupRecord(records[0]));
    EXPECT_EQ(records[1].substr(0, 6), "ERROR|");
}

TEST_F(LogWriterRecords, AssertionAtDisabledErrorWritesNothing)
{
    // Assertions write at ERROR, which lies below FATAL, so even the false one is dropped and the
    // start-up record stands alone.
    configure("FATAL");
    LogWriter_logassert(false, "a", "f", "1");
    LogWriter_logassert(true, "b", "f", "1");
    EXPECT_EQ(sandbox.records().size(), 1u);
}

TEST_F(LogWriterRecords, CallerFileAndLineReachOnlyTheText)
{
    // In this pattern %F, %M and %L give the file, function and line of the logging statement
    // itself, while the file and line handed in by the caller can show up only inside %m.
    sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile(), "Capture", "%F|%M|%L|%m%n") +
                                rootLogger("ALL", {"Capture"}));
    struct Call {
        // The name is also the text expected from %M, so it must be the exact function name.
        const char* name;
        std::function<void()> run;
    };
    // LogWriter_setLogLevel is in the list because it writes a record too. With the start-up
    // record in front, the eight calls give nine records.
    const std::vector<Call> calls = {
        {"LogWriter_trace", [] { LogWriter_trace("m", "C:\\host\\Host.cpp", "900"); }},
        {"LogWriter_debug", [] { LogWriter_debug("m", "C:\\host\\Host.cpp", "900"); }},
        {"LogWriter_info", [] { LogWriter_info("m", "C:\\host\\Host.cpp", "900"); }},
        {"LogWriter_warn", [] { LogWriter_warn("m", "C:\\host\\Host.cpp", "900"); }},
        {"LogWriter_error", [] { LogWriter_error("m", "C:\\host\\Host.cpp", "900"); }},
        {"LogWriter_fatal", [] { LogWriter_fatal("m", "C:\\host\\Host.cpp", "900"); }},
        {"LogWriter_logassert", [] { LogWriter_logassert(false, "m", "C:\\host\\Host.cpp", "900"); }},
        {"LogWriter_setLogLevel", [] { LogWriter_setLogLevel(LogLevel_All); }},
    };
    for (const Call& call : calls)
        call.run();

    const std::vector<std::string> records = sandbox.records();
    ASSERT_EQ(records.size(), calls.size() + 1);
    std::set<std::string> lines;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string& record = records[i];
        // Record 0 is written inside LogWriter_init during the first call, so record i belongs to
        // call i - 1.
        const std::string expectedFunction = i == 0 ? "LogWriter_init" : calls[i - 1].name;
        // Only the first three bars are searched for, so a bar within the message does no harm.
        // For "f|g|12|text" they are at 1, 3 and 6, and the line is the 2 characters from position
        // 4.
        std::size_t first = record.find('|');
        std::size_t second = record.find('|', first + 1);
        std::size_t third = record.find('|', second + 1);
        const std::string file = record.substr(0, first);
        const std::string function = record.substr(first + 1, second - first - 1);
        const std::string line = record.substr(second + 1, third - second - 1);
        // %F can hold a whole path, depending on how the source was compiled, so only its last
        // part is compared.
        EXPECT_EQ(fs::path(file).filename().string(), "LogWriter.cpp") << record;
        EXPECT_EQ(function, expectedFunction) << record;
        EXPECT_NE(line, "900") << record;
        lines.insert(line);
        // The bounds leave out the start-up record and the last one, from LogWriter_setLogLevel,
        // since neither has a caller's file to show.
        if (i > 0 && i < calls.size()) {
            EXPECT_EQ(record.substr(third + 1, 8), "Host.cpp") << "the caller's file opens the text";
        }
    }
    // A set drops duplicates, so the sizes agree only when no two records share a line. Two facade
    // functions writing through one common statement would fail here.
    EXPECT_EQ(lines.size(), records.size()) << "every writing statement has a line of its own";
}

// Levels changed through log4cxx after the start-up: the facade's records and
// its internal level test follow the logger's own level, an inherited one and
// the repository's threshold, each record function at its own level.
struct LevelChangeCase {
    const char* label;
    // Runs once the facade has started, so it acts on a repository that is already configured.
    std::function<void()> change;
    std::vector<std::string> written;  // levels of the records written, in call order
};

void PrintTo(const LevelChangeCase& c, std::ostream* out)
{
    *out << c.label;
}

// A repository returns the same logger for the same name, so a level set on this one applies to
// the facade's records as long as the name matches the facade's own.
log4cxx::LoggerPtr facadeLogger()
{
    return log4cxx::LogManager::getLoggerRepository()->getLogger("com.marrowfinch.utility.logwriter");
}

log4cxx::LoggerPtr rootLoggerOfRepository()
{
    return log4cxx::LogManager::getLoggerRepository()->getRootLogger();
}

class LevelChange : public LogWriterRecords, public ::testing::WithParamInterface<LevelChangeCase> {};

TEST_P(LevelChange, RecordsAndTheLevelTestFollowIt)
{
    configure("INFO");
    // Starting here keeps the start-up record out of the counts below and makes sure that loading
    // the configuration cannot undo the change that follows.
    LogWriter_getLogLevel();  // the start-up, at INFO
    GetParam().change();

    struct Call {
        LogLevel level;
        // The six record functions share this signature. LogWriter_logassert takes a condition
        // first and so does not fit.
        void (*record)(const char*, const char*, const char*);
    };
    const std::vector<Call> calls = {{LogLevel_Trace, &LogWriter_trace}, {LogLevel_Debug, &LogWriter_debug},
                                     {LogLevel_Info, &LogWriter_info},   {LogLevel_Warn, &LogWriter_warn},
                                     {LogLevel_Error, &LogWriter_error}, {LogLevel_Fatal, &LogWriter_fatal}};
    std::vector<std::string> tested;
    for (const Call& call : calls) {
        const std::size_t before = sandbox.records().size();
        // The level test is asked before the record is written, and its answer sets the expected
        // growth: one record for true, none for false. A disagreement either way fails at that
        // level.
        const bool enabled = LogWriter_isEnabledFor(call.level);
        call.record("m", "f", "1");
        const std::vector<std::string> records = sandbox.records();
        EXPECT_EQ(records.size(), before + (enabled ? 1u : 0u)) << "level " << call.level;
        if (enabled)
            tested.push_back(records.back().substr(0, records.back().find('|')));
    }
    // Agreement between the level test and the records is not enough, as both could be wrong
    // together; the table settles which levels are right.
    EXPECT_EQ(tested, GetParam().written);
}

// Each row starts from the root level INFO, with no level on the facade's own logger.
// AncestorMadeAfterwards creates a logger between the two; being nearer than the root, its ALL
// wins over INFO and all six records appear.
INSTANTIATE_TEST_SUITE_P(Table, LevelChange, ::testing::Values(
    LevelChangeCase{"Unchanged", [] {}, {"INFO", "WARN", "ERROR", "FATAL"}},
    LevelChangeCase{"OwnLevelOpened", [] { facadeLogger()->setLevel(log4cxx::Level::getTrace()); },
                    {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"}},
    LevelChangeCase{"OwnLevelClosed", [] { facadeLogger()->setLevel(log4cxx::Level::getError()); },
                    {"ERROR", "FATAL"}},
    LevelChangeCase{"OwnLevelOff", [] { facadeLogger()->setLevel(log4cxx::Level::getOff()); }, {}},
    LevelChangeCase{"RootLevelOpened", [] { rootLoggerOfRepository()->setLevel(log4cxx::Level::getDebug()); },
                    {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"}},
    LevelChangeCase{"RootLevelClosed", [] { rootLoggerOfRepository()->setLevel(log4cxx::Level::getFatal()); },
                    {"FATAL"}},
    LevelChangeCase{"AncestorMadeAfterwards",
                    [] { log4cxx::LogManager::getLoggerRepository()->getLogger("com.marrowfinch")->setLevel(
                             log4cxx::Level::getAll()); },
                    {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"}},
    LevelChangeCase{"OwnLevelRemovedInheritsAgain",
                    [] {
                        // OFF would silence the logger whatever the root says. Setting a null
                        // level removes it again, so the root's WARN is inherited and three
                        // records remain.
                        facadeLogger()->setLevel(log4cxx::Level::getOff());
                        rootLoggerOfRepository()->setLevel(log4cxx::Level::getWarn());
                        facadeLogger()->setLevel(log4cxx::LevelPtr());
                    },
                    {"WARN", "ERROR", "FATAL"}},
    LevelChangeCase{"RepositoryThreshold",
                    [] {
                        // The logger's own ALL would pass six records; the threshold then cuts the
                        // three below WARN.
                        facadeLogger()->setLevel(log4cxx::Level::getAll());
                        log4cxx::LogManager::getLoggerRepository()->setThreshold(log4cxx::Level::getWarn());
                    },
                    {"WARN", "ERROR", "FATAL"}},
    LevelChangeCase{"RepositoryThresholdLifted",
                    [] {
                        // The second call replaces the first threshold, so only the root's INFO
                        // still limits the records and four are written.
                        log4cxx::LogManager::getLoggerRepository()->setThreshold(log4cxx::Level::getError());
                        log4cxx::LogManager::getLoggerRepository()->setThreshold(log4cxx::Level::getAll());
                    },
                    {"INFO", "WARN", "ERROR", "FATAL"}}),
    [](const ::testing::TestParamInfo<LevelChangeCase>& info) { return std::string(info.param.label); });

TEST_F(LogWriterRecords, LevelTestOfNoRecordLevelIsFalse)
{
    // With everything enabled, a false answer can only come from the argument, not from the
    // configuration.
    configure("ALL");
    EXPECT_FALSE(LogWriter_isEnabledFor(LogLevel_Off));
    EXPECT_FALSE(LogWriter_isEnabledFor(LogLevel_All));
    EXPECT_FALSE(LogWriter_isEnabledFor(LogLevel_Unknown));
    EXPECT_TRUE(LogWriter_isEnabledFor(LogLevel_Trace));
    EXPECT_TRUE(isStartupRecord(sandbox.records().at(0))) << "the level test starts the facade";
}

TEST_F(LogWriterRecords, StartupRecordComesOnceAcrossCalls)
{
    configure("ALL");
    LogWriter_getLogLevel();
    LogWriter_debug("one", "f", "1");
    LogWriter_debug("two", "f", "1");
    int startups = 0;
    for (const std::string& record : sandbox.records())
        startups += isStartupRecord(record) ? 1 : 0;
    EXPECT_EQ(startups, 1);
    // The start-up record and two debug records; LogWriter_getLogLevel starts the facade but adds
    // no record of its own.
    EXPECT_EQ(sandbox.records().size(), 3u);
}

}  // namespace
