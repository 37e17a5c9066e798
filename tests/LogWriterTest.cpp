#include "LogWriter.h"
#include "LogWriterInternal.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <log4cxx/logger.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

class LogWriterRecords : public ::testing::Test {
protected:
    // The facade's records at the root level given, captured with "%p|%m%n".
    void configure(const std::string& rootLevel, const std::string& extra = "")
    {
        sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile()) + extra +
                                    rootLogger(rootLevel, {"Capture"}));
    }

    Sandbox sandbox;
};

struct FirstCallCase {
    const char* label;
    const char* rootLevel;
    std::function<void()> call;
    std::vector<std::string> following;  // records after the start-up record
};

void PrintTo(const FirstCallCase& c, std::ostream* out)
{
    *out << c.label;
}

class FirstCall : public LogWriterRecords, public ::testing::WithParamInterface<FirstCallCase> {};

TEST_P(FirstCall, StartsTheFacadeBeforeItsOwnRecord)
{
    configure(GetParam().rootLevel);
    GetParam().call();

    const std::vector<std::string> records = sandbox.records();
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(isStartupRecord(records[0])) << records[0];
    std::vector<std::string> following(records.begin() + 1, records.end());
    EXPECT_EQ(following, GetParam().following);
}

const std::string kPlace = "Caller.cpp" + std::string(8, ' ') + " 42  ";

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
    LogWriter_warn("w", "f", "1");
    LogWriter_error("e", "f", "1");

    const std::vector<std::string> records = sandbox.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(isStartupRecord(records[0]));
    EXPECT_EQ(records[1].substr(0, 6), "ERROR|");
}

TEST_F(LogWriterRecords, AssertionAtDisabledErrorWritesNothing)
{
    configure("FATAL");
    LogWriter_logassert(false, "a", "f", "1");
    LogWriter_logassert(true, "b", "f", "1");
    EXPECT_EQ(sandbox.records().size(), 1u);
}

TEST_F(LogWriterRecords, CallerFileAndLineReachOnlyTheText)
{
    sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile(), "Capture", "%F|%M|%L|%m%n") +
                                rootLogger("ALL", {"Capture"}));
    struct Call {
        const char* name;
        std::function<void()> run;
    };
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
        const std::string expectedFunction = i == 0 ? "LogWriter_init" : calls[i - 1].name;
        std::size_t first = record.find('|');
        std::size_t second = record.find('|', first + 1);
        std::size_t third = record.find('|', second + 1);
        const std::string file = record.substr(0, first);
        const std::string function = record.substr(first + 1, second - first - 1);
        const std::string line = record.substr(second + 1, third - second - 1);
        EXPECT_EQ(fs::path(file).filename().string(), "LogWriter.cpp") << record;
        EXPECT_EQ(function, expectedFunction) << record;
        EXPECT_NE(line, "900") << record;
        lines.insert(line);
        if (i > 0 && i < calls.size()) {
            EXPECT_EQ(record.substr(third + 1, 8), "Host.cpp") << "the caller's file opens the text";
        }
    }
    EXPECT_EQ(lines.size(), records.size()) << "every writing statement has a line of its own";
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
    EXPECT_EQ(sandbox.records().size(), 3u);
}

}  // namespace
