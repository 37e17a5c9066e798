/*
 * Drives the settings object that a host uses, from reading and writing arrays of records to the
 * boot mode and the virtual machine flag, against the scripted test engine. The fixture fetches
 * the object before a test and releases it afterwards. Tests prepare the engine first, by seeding
 * keys or scripting failures, and then compare the return code with the engine's journal and the
 * log. The common thread is the session: an operation opens the engine, does its work and closes
 * it once, whether the work succeeds, fails or throws. The last group makes the log facade itself
 * fail at start-up to check that rule at its hardest point.
 */
#include "DeviceFixture.h"
#include "Kettleworks.h"
#include "LogWriterInternal.h"
#include "RecordBuilder.h"

#include <gtest/gtest.h>

#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace testengine {

// Readable journals in failure messages.
void PrintTo(Operation operation, std::ostream* out)
{
    // Indexed by the numeric value of the operation, so the names must keep the order of the
    // enumerators. A new operation needs its name here, or the index runs past the array.
    static const char* const names[] = {"Open", "Close", "Read", "Write", "VmDisable", "LastError"};
    *out << names[static_cast<int>(operation)];
}

}  // namespace testengine

using namespace testsupport;
using Marrowfinch::DM::DMResult_Failure;
using Marrowfinch::DM::DMResult_Success;
using testengine::Operation;
using Words = std::vector<std::uint16_t>;

namespace {

// Complete log records, compared as whole strings; a changed tab or space counts as a difference.
const std::string kOpened = "DEBUG|\t\tSucceeded in opening engine for device: \\\\.\\DEV0";
const std::string kClosed = "DEBUG|\tCalling PSKeyStore::CloseTestEngine";

class Settings : public DeviceTest {
protected:
    // Runs before the base fixture is torn down, so the release still finds the engine and the log
    // in place. It also keeps one test's object from being handed to the next.
    ~Settings() override
    {
        if (settings != nullptr)
            settings->Release();
    }

    // Keeps the order of calls across all operations, which calls() for a single operation cannot
    // show.
    std::vector<Operation> operations() const
    {
        std::vector<Operation> result;
        for (const testengine::Call& call : testengine::journal())
            result.push_back(call.operation);
        return result;
    }

    // Counts exact matches of the whole record, not parts of it.
    std::size_t countOf(const std::string& record) const
    {
        std::size_t count = 0;
        for (const std::string& each : deviceRecords())
            count += each == record ? 1 : 0;
        return count;
    }

    // A test that releases the object itself must store the next one here, or the destructor would
    // release the old pointer a second time.
    IKettleworksImpl* settings = getKettleworks();
};

TEST_F(Settings, IsOneObjectUntilReleased)
{
    EXPECT_EQ(getKettleworks(), settings);
    EXPECT_EQ(Kettleworks::Instance(), settings);

    // One release ends the object although it was fetched several times. The new pointer is not
    // compared with the old one, because a new object may get the same address; a working read
    // shows that it is usable.
    settings->Release();
    settings = getKettleworks();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(getKettleworks(), settings);
    testengine::seedKey(10, {0x10});
    KettleworkParams record = makeRecord({{"address", u"10"}, {"format", u"word"}, {"numWords", u"1"}}, 1);
    EXPECT_EQ(settings->ReadPSKeyStore(&record, 1, -1), DMResult_Success);
    EXPECT_EQ(fieldText(record.value), u"0x10");
}

// With a count of 0 the null array is not touched and both calls succeed. The journal still shows
// a full session for each.
TEST_F(Settings, EmptyArrayStillOpensAndClosesTheEngine)
{
    EXPECT_EQ(settings->WritePSKeyStore(nullptr, 0, -1), DMResult_Success);
    EXPECT_EQ(settings->ReadPSKeyStore(nullptr, 0, -1), DMResult_Success);
    EXPECT_EQ(operations(), (std::vector<Operation>{Operation::Open, Operation::Close, Operation::Open,
                                                    Operation::Close}));
}

TEST_F(Settings, EngineThatDoesNotOpenTouchesNoRecord)
{
    // More failures than the two calls can use up, so no attempt gets through.
    testengine::failOpens(1000);
    KettleworkParams records[2] = {makeRecord({{"address", u"1"}, {"format", u"word"}, {"value", u"keep"}}, 1),
                                   makeRecord({{"address", u"2"}, {"format", u"word"}, {"value", u"keep"}}, 1)};
    EXPECT_EQ(settings->ReadPSKeyStore(records, 2, -1), DMResult_Failure);
    // Even without records a failed open is a failure, as the engine is opened before the array is
    // looked at.
    EXPECT_EQ(settings->WritePSKeyStore(records, 0, -1), DMResult_Failure);

    EXPECT_EQ(fieldText(records[0].value), u"keep");
    EXPECT_EQ(fieldText(records[1].value), u"keep");
    // 60 attempts for each of the two calls. The journal has the same size, so there was no other
    // engine call, not even a close.
    EXPECT_EQ(calls(Operation::Open).size(), 120u);
    EXPECT_EQ(testengine::journal().size(), 120u);
    EXPECT_EQ(countOf(kClosed), 0u);
}

TEST_F(Settings, FailingRecordDoesNotStopTheOthers)
{
    // The first record has a format that is refused before the engine is asked, which is why the
    // journal holds two writes for three records.
    const KettleworkParams records[3] = {
        makeRecord({{"address", u"1"}, {"format", u"nonsense"}, {"value", u"1"}}),
        makeRecord({{"address", u"2"}, {"format", u"word"}, {"value", u"2"}}),
        makeRecord({{"address", u"3"}, {"format", u"word"}, {"value", u"3"}}),
    };
    // One failed record makes the whole call fail, although the others are written.
    EXPECT_EQ(settings->WritePSKeyStore(records, 3, -1), DMResult_Failure);

    EXPECT_EQ(testengine::keyWords(2), Words{2});
    EXPECT_EQ(testengine::keyWords(3), Words{3});
    EXPECT_EQ(operations(), (std::vector<Operation>{Operation::Open, Operation::Write, Operation::Write,
                                                    Operation::Close}));
    EXPECT_EQ(deviceRecords().back(), kClosed);
}

TEST_F(Settings, ReadOfAnArrayFillsEachRecord)
{
    testengine::seedKey(1, {0xA});
    testengine::seedKey(2, {0xB});
    // The failing record stands in the middle, so the third value proves that the loop went on
    // behind it.
    KettleworkParams records[3] = {makeRecord({{"address", u"1"}, {"format", u"word"}, {"numWords", u"1"}}, 1),
                                   makeRecord({{"address", u"9"}, {"format", u"word"}, {"numWords", u"1"}}, 1),
                                   makeRecord({{"address", u"2"}, {"format", u"word"}, {"numWords", u"1"}}, 1)};
    EXPECT_EQ(settings->ReadPSKeyStore(records, 3, -1), DMResult_Failure) << "key 9 does not exist";
    EXPECT_EQ(fieldText(records[0].value), u"0xa");
    EXPECT_EQ(fieldText(records[1].value), u"");
    EXPECT_EQ(fieldText(records[2].value), u"0xb");
    // All three records share one session.
    EXPECT_EQ(calls(Operation::Close).size(), 1u);
}

// word is the low half of mode: 74565 is 0x12345 and gives 0x2345, and -1 gives 0xFFFF.
struct BootModeCase {
    int mode;
    std::uint16_t word;
};

void PrintTo(const BootModeCase& c, std::ostream* out)
{
    *out << c.mode;
}

class BootMode : public Settings, public ::testing::WithParamInterface<BootModeCase> {};

TEST_P(BootMode, WritesTheLow16BitsToKey973InStoreOne)
{
    EXPECT_EQ(settings->SetInitialBootMode(GetParam().mode), 0);

    const std::vector<testengine::Call> writes = calls(Operation::Write);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].key, 973);
    EXPECT_EQ(writes[0].store, 1);
    EXPECT_EQ(writes[0].length, 1);
    EXPECT_EQ(writes[0].words, Words{GetParam().word});
    const std::vector<std::string> records = deviceRecords();
    // The mode, the open, two records in between that are not compared, and the close.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0], "DEBUG|SetInitialBootMode: " + std::to_string(GetParam().mode));
    EXPECT_EQ(records[1], kOpened);
    EXPECT_EQ(records[4], kClosed);
}

INSTANTIATE_TEST_SUITE_P(Table, BootMode, ::testing::Values(BootModeCase{74565, 0x2345}, BootModeCase{-1, 0xFFFF},
                                                           BootModeCase{0, 0}, BootModeCase{2, 2}));

TEST_F(Settings, BootModeRecordNamesTheSettingsUnit)
{
    settings->SetInitialBootMode(1);
    const std::vector<std::string> records = sandbox.records();
    ASSERT_GE(records.size(), 2u);
    // sandbox.records() has one record in front that deviceRecords() leaves out, hence index 1.
    // Kettleworks.cpp has 15 characters; three spaces fill its column of 18 and one separates it
    // from the line, 19 in all.
    EXPECT_EQ(recordText(records[1]).substr(0, 19), "Kettleworks.cpp    ");
}

TEST_F(Settings, BootModeIsLoggedBeforeTheEngineFailsToOpen)
{
    testengine::failOpens(1000);
    EXPECT_EQ(settings->SetInitialBootMode(3), -1);
    const std::vector<std::string> records = deviceRecords();
    // The mode, then 60 records for the 60 open attempts, then the final error: 1 + 60 + 1.
    ASSERT_EQ(records.size(), 62u);
    EXPECT_EQ(records[0], "DEBUG|SetInitialBootMode: 3");
    EXPECT_EQ(records[61], "ERROR|\t\tFailed openTestEngine for device: \\\\.\\DEV0");
    EXPECT_TRUE(calls(Operation::Write).empty());
}

TEST_F(Settings, BootModeRefusedByTheEngineIsClosedAndFails)
{
    // Result 0 with error 3: the engine is open but turns the write down, so the call must both
    // close and return -1.
    testengine::scriptWrite(0, 3);
    EXPECT_EQ(settings->SetInitialBootMode(3), -1);
    EXPECT_EQ(calls(Operation::Close).size(), 1u);
}

TEST_F(Settings, VirtualMachineFlagReachesTheChip)
{
    EXPECT_EQ(settings->DisableDeviceVM(true), 0);
    EXPECT_TRUE(testengine::vmDisabled());
    EXPECT_EQ(settings->DisableDeviceVM(false), 0);
    EXPECT_FALSE(testengine::vmDisabled());
    // Each call has a session of its own, and the flag on the chip outlasts it.
    EXPECT_EQ(calls(Operation::Close).size(), 2u);
}

TEST_F(Settings, VirtualMachineFlagFailsBeforeAndAfterTheOpen)
{
    // Exactly the attempts of one call. The first call uses them all up and fails, and the second
    // one opens at once and gets as far as the scripted refusal.
    testengine::failOpens(60);
    EXPECT_EQ(settings->DisableDeviceVM(true), -1);
    EXPECT_TRUE(calls(Operation::Close).empty()) << "nothing to close";

    testengine::scriptVmDisable(0, 8);
    EXPECT_EQ(settings->DisableDeviceVM(true), -1);
    EXPECT_EQ(calls(Operation::Close).size(), 1u);
    EXPECT_EQ(deviceRecords().back(), kClosed);
}

// throwing is the engine call that throws, and write chooses between the two array operations.
struct ThrowCase {
    const char* label;
    Operation throwing;
    bool write;
};

void PrintTo(const ThrowCase& c, std::ostream* out)
{
    *out << c.label;
}

class EngineException : public Settings, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(EngineException, ClosesTheEngineOnceAndReachesTheHost)
{
    // The key list for index 0 contains 5, so the first record is mapped. Its mapped key is not
    // seeded, so an unscripted read of it fails and leads to the error query that one case throws
    // from.
    testengine::seedKey(1200, {5});
    testengine::scriptThrow(GetParam().throwing);
    KettleworkParams records[2] = {
        makeRecord({{"address", u"5"}, {"format", u"word"}, {"numWords", u"1"}, {"shadowed", u"1"}},
                   GetParam().write ? 0 : 1),
        makeRecord({{"address", u"6"}, {"format", u"word"}, {"numWords", u"1"}}, GetParam().write ? 0 : 1)};

    if (GetParam().write) {
        // The exception has to arrive with its own type, not turned into a failure code.
        EXPECT_THROW(settings->WritePSKeyStore(records, 2, 0), testengine::ScriptedThrow);
    } else {
        EXPECT_THROW(settings->ReadPSKeyStore(records, 2, 0), testengine::ScriptedThrow);
    }

    EXPECT_EQ(calls(Operation::Close).size(), 1u);
    EXPECT_EQ(deviceRecords().back(), kClosed);
    // A call that throws is in the journal as well, so a throwing write counts as 1. A second
    // write would mean that the next record was still tried.
    EXPECT_EQ(calls(Operation::Write).size(), GetParam().write && GetParam().throwing == Operation::Write ? 1u : 0u)
        << "the second record is not reached";
}

INSTANTIATE_TEST_SUITE_P(Table, EngineException, ::testing::Values(
    ThrowCase{"InTheKeyListRead", Operation::Read, true},
    ThrowCase{"InTheWrite", Operation::Write, true},
    ThrowCase{"InTheErrorQuery", Operation::LastError, false},
    ThrowCase{"InTheRead", Operation::Read, false}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.label); });

// The single write of the boot mode follows the same rule as the arrays: close first, then let the
// exception through.
TEST_F(Settings, ExceptionInTheBootModeWriteClosesTheEngine)
{
    testengine::scriptThrow(Operation::Write);
    EXPECT_THROW(settings->SetInitialBootMode(1), testengine::ScriptedThrow);
    EXPECT_EQ(calls(Operation::Close).size(), 1u);
}

// operation is a plain function pointer, so the table can run different calls through one test.
// failedOpens is the number of opens to refuse.
struct StartupFailureCase {
    const char* label;
    void (*operation)(IKettleworksImpl* settings);
    int failedOpens;
    // The engine calls of one operation: the first record is the process's
    // first, and the facade's start-up throws from it.
    std::vector<Operation> calls;
};

void PrintTo(const StartupFailureCase& c, std::ostream* out)
{
    *out << c.label;
}

// The return code is dropped in these helpers, because the test expects the operation to throw.
// The index of -1 avoids the extra read of a key list.
void writeOneRecord(IKettleworksImpl* settings)
{
    const KettleworkParams record = makeRecord({{"address", u"5"}, {"format", u"word"}, {"value", u"1"}});
    settings->WritePSKeyStore(&record, 1, -1);
}

void readOneRecord(IKettleworksImpl* settings)
{
    KettleworkParams record = makeRecord({{"address", u"5"}, {"format", u"word"}, {"numWords", u"1"}}, 1);
    settings->ReadPSKeyStore(&record, 1, -1);
}

void disableTheVirtualMachine(IKettleworksImpl* settings)
{
    settings->DisableDeviceVM(true);
}

void setTheBootMode(IKettleworksImpl* settings)
{
    settings->SetInitialBootMode(1);
}

// The all-users configuration is a symbolic-link loop, which fails the
// start-up's status query also for root.
class FailingStartup : public Settings, public ::testing::WithParamInterface<StartupFailureCase> {
protected:
    FailingStartup()
    {
        // The old file has to go first, since a link cannot be created over an existing one. The
        // target is a bare file name, resolved in the link's own folder, so the link points to
        // itself.
        fs::remove(sandbox.allUsersConfigFile());
        fs::create_symlink(sandbox.allUsersConfigFile().filename(), sandbox.allUsersConfigFile());
    }
};

TEST_P(FailingStartup, ClosesEveryHandleItOpenedOnceAndPassesTheFailureOn)
{
    const StartupFailureCase& c = GetParam();
    testengine::failOpens(c.failedOpens);
    std::vector<Operation> expected;
    // The second round repeats the first from the same state: the failed start-up must leave no
    // logger behind, and the engine must see the same calls again.
    for (int call = 0; call < 2; ++call) {
        EXPECT_THROW(c.operation(settings), boost::filesystem::filesystem_error);
        ASSERT_EQ(LogWriter_logger, nullptr) << "the next record starts the facade again";
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    }

    EXPECT_EQ(operations(), expected);
    const std::vector<testengine::Call> journal = testengine::journal();
    for (std::size_t i = 0; i < journal.size(); ++i) {
        if (journal[i].operation != Operation::Close)
            continue;
        // Guards the index i - 1 below, which would wrap around for a close at the very start.
        ASSERT_GT(i, 0u);
        // In these cases nothing comes between an open and its close, so the entry before a close
        // must be the open that gave the handle. A result of 1 shows that the handle was still
        // open then, which rules out a second close.
        EXPECT_EQ(journal[i].handle, journal[i - 1].handle) << "the handle just opened";
        EXPECT_EQ(journal[i].result, 1) << "closed while open";
    }
}

// In the first three cases the open succeeds and the first log record after it throws, so the
// handle must be closed on the way out.
INSTANTIATE_TEST_SUITE_P(Table, FailingStartup, ::testing::Values(
    StartupFailureCase{"Write", writeOneRecord, 0, {Operation::Open, Operation::Close}},
    StartupFailureCase{"Read", readOneRecord, 0, {Operation::Open, Operation::Close}},
    StartupFailureCase{"DisableDeviceVM", disableTheVirtualMachine, 0, {Operation::Open, Operation::Close}},
    // Its own record comes before the open.
    StartupFailureCase{"BootMode", setTheBootMode, 0, {}},
    // The record of the failed attempt throws; no handle was given.
    StartupFailureCase{"ReadWhileTheOpenFails", readOneRecord, 1000, {Operation::Open}}),
    [](const ::testing::TestParamInfo<StartupFailureCase>& info) { return std::string(info.param.label); });

}  // namespace
