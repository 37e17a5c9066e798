// Work that a host leaves for the end of the process: an atexit handler or a
// static object's destructor, set up before the facade's first call, runs
// after log4cxx has torn down its loggers. Each case runs in a child process
// that exits normally; the parent reads what the child logged.

#include "DeviceFixture.h"
#include "Kettleworks.h"
#include "LogWriter.h"
#include "RecordBuilder.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <log4cxx/logmanager.h>
#include <log4cxx/spi/loggerrepository.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <malloc.h>

using namespace testsupport;

namespace {

// Freed memory filled with a pattern, so that a read of a torn-down logger
// fails at once instead of finding the old contents.
void poisonFreedMemory()
{
    ::mallopt(M_PERTURB, 0xA5);
}

void recordAtExit()
{
    LogWriter_info("at exit", "Host.cpp", "90");
}

void readKeyAtExit()
{
    KettleworkParams record = makeRecord({{"address", u"10"}, {"format", u"word"}, {"numWords", u"1"}}, 1);
    getKettleworks()->ReadPSKeyStore(&record, 1, -1);
}

void writeKeyAtExit()
{
    const KettleworkParams record = makeRecord({{"address", u"11"}, {"format", u"word"}, {"value", u"7"}});
    getKettleworks()->WritePSKeyStore(&record, 1, -1);
}

void setLevelAtExit()
{
    LogWriter_setLogLevel(LogLevel_Trace);
}

void redirectAtExit()
{
    LogWriter_setLogFilename("late.log");
}

// Ends the process at once with the level as its exit code.
void reportLevelAtExit()
{
    std::_Exit(LogWriter_getLogLevel());
}

template <void (*work)()>
void registerAtExit()
{
    std::atexit(work);
}

template <void (*work)()>
struct WorkOnDestruction {
    ~WorkOnDestruction() { work(); }
};

template <void (*work)()>
void makeStaticObject()
{
    static WorkOnDestruction<work> object;
}

// A host that used log4cxx itself after registering the handler: log4cxx's
// hierarchy is older than anything the facade made.
void recordAtExitThenUseLog4cxx()
{
    registerAtExit<&recordAtExit>();
    log4cxx::LogManager::getLoggerRepository();
}

// The records that the child writes before it exits, as captured.
void logBeforeExit()
{
    LogWriter_info("before exit", "Host.cpp", "10");
    LogWriter_warn("still before exit", "Host.cpp", "11");
    LogWriter_debug("last before exit", "Host.cpp", "12");
}

const std::vector<std::string> kRecordsBeforeExit = {
    "INFO|Host.cpp           10  before exit",
    "WARN|Host.cpp           11  still before exit",
    "DEBUG|Host.cpp           12  last before exit",
};

struct ExitCase {
    const char* label;
    void (*arrangeExitWork)();  // runs before the facade's first call
};

void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.label;
}

class WorkAtExit : public DeviceTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(WorkAtExit, ExitsNormallyAndKeepsEveryEarlierRecord)
{
    testengine::seedKey(10, {0x10});
    EXPECT_EXIT(
        {
            poisonFreedMemory();
            GetParam().arrangeExitWork();
            logBeforeExit();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::string> records = sandbox.records();
    ASSERT_GE(records.size(), kRecordsBeforeExit.size() + 1);
    EXPECT_TRUE(isStartupRecord(records[0])) << records[0];
    EXPECT_EQ(std::vector<std::string>(records.begin() + 1, records.begin() + 1 + kRecordsBeforeExit.size()),
              kRecordsBeforeExit);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkAtExit, ::testing::Values(
    ExitCase{"AtExitHandlerRecord", &registerAtExit<&recordAtExit>},
    ExitCase{"StaticObjectRecord", &makeStaticObject<&recordAtExit>},
    ExitCase{"AtExitHandlerDeviceRead", &registerAtExit<&readKeyAtExit>},
    ExitCase{"StaticObjectDeviceWrite", &makeStaticObject<&writeKeyAtExit>},
    ExitCase{"AtExitHandlerLevelChange", &registerAtExit<&setLevelAtExit>},
    ExitCase{"AtExitHandlerRedirection", &registerAtExit<&redirectAtExit>},
    ExitCase{"HostUsedLog4cxxBeforeTheFacade", &recordAtExitThenUseLog4cxx}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.label); });

using LevelAtExit = DeviceTest;

TEST_F(LevelAtExit, ReadsAsUnknownOnceTheLoggersAreGone)
{
    EXPECT_EXIT(
        {
            poisonFreedMemory();
            registerAtExit<&reportLevelAtExit>();
            LogWriter_setLogLevel(LogLevel_Warn);
            std::exit(0);
        },
        ::testing::ExitedWithCode(LogLevel_Unknown), "");
}

using FailedStartupAtExit = DeviceTest;

TEST_F(FailedStartupAtExit, RecordAtExitDoesNotStartTheFacadeAgain)
{
    // A symbolic-link loop fails the start-up's status query.
    fs::create_directories(sandbox.allUsersConfigFile().parent_path());
    fs::remove(sandbox.allUsersConfigFile());
    fs::create_symlink(sandbox.allUsersConfigFile().filename(), sandbox.allUsersConfigFile());

    EXPECT_EXIT(
        {
            poisonFreedMemory();
            registerAtExit<&recordAtExit>();
            try {
                LogWriter_info("lost", "Host.cpp", "20");
            } catch (const boost::filesystem::filesystem_error&) {
            }
            // The start-up would find a configuration from here on.
            fs::remove(sandbox.allUsersConfigFile());
            sandbox.writeCurrentDirConfig(captureAppender(sandbox.recordsFile()) + rootLogger("ALL", {"Capture"}));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(sandbox.records().empty()) << "no start-up at exit";
}

}  // namespace
