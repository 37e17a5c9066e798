/*
 * Runs the PSKeyStore device functions against a scripted engine that notes each call made to it
 * in a journal. A test scripts the engine's answers, calls the function, then checks three things:
 * the returned value, the journal and the log records. Clearing the journal after opening makes
 * index 0 the first call under test, but it leaves the log alone, so the expected records still
 * begin with the one for the opening. The tables for writing, the VM flag and key lists share one
 * rule: an engine result of exactly 1 is success, and any other is followed by a query for the
 * error code.
 */
#include "DeviceFixture.h"
#include "PSKeyStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace testsupport;
using testengine::Operation;

namespace {

// A failed attempt writes this at DEBUG, the last one included; the ERROR text below comes once,
// after the attempts have run out.
const std::string kOpenFailed = "DEBUG|\t\tFailed openTestEngine for device: \\\\.\\DEV0 ...try again";
const std::string kOpened = "DEBUG|\t\tSucceeded in opening engine for device: \\\\.\\DEV0";
const std::string kOpenGaveUp = "ERROR|\t\tFailed openTestEngine for device: \\\\.\\DEV0";

using EngineConnection = DeviceTest;

TEST_F(EngineConnection, OpensAtTheFirstAttempt)
{
    // A handle with all bits set counts as open. Only 0 means failure, so a handle must not be
    // tested as a signed number.
    testengine::scriptOpen(0xFFFFFFFFu);
    EXPECT_EQ(PSKeyStore::OpenTestEngine(), 0xFFFFFFFFu);

    const std::vector<testengine::Call> opens = calls(Operation::Open);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].device, "\\\\.\\DEV0");
    // Without the escapes the name is eight characters long: two backslashes, a dot, a backslash
    // and DEV0.
    EXPECT_EQ(opens[0].device.size(), 8u);
    EXPECT_EQ(std::vector<std::int32_t>(opens[0].openArguments, opens[0].openArguments + 4),
              (std::vector<std::int32_t>{2, 0, 1000, 1000}));
    EXPECT_EQ(deviceRecords(), std::vector<std::string>{kOpened});
}

TEST_F(EngineConnection, OpensAtTheLastAttempt)
{
    // With 59 failures the sixtieth attempt, the last one allowed, succeeds. The log then holds 59
    // retry records and the success, without an ERROR.
    testengine::failOpens(59);
    EXPECT_NE(PSKeyStore::OpenTestEngine(), 0u);

    EXPECT_EQ(calls(Operation::Open).size(), 60u);
    std::vector<std::string> expected(59, kOpenFailed);
    expected.push_back(kOpened);
    EXPECT_EQ(deviceRecords(), expected);
}

TEST_F(EngineConnection, GivesUpAfterSixtyAttempts)
{
    // Far more failures than attempts, so it is the function's own limit of 60 that ends the loop.
    // The log gets 61 records: 60 retries and the final ERROR.
    testengine::failOpens(1000);
    EXPECT_EQ(PSKeyStore::OpenTestEngine(), 0u);

    EXPECT_EQ(calls(Operation::Open).size(), 60u);
    EXPECT_EQ(testengine::journal().size(), 60u) << "no error query and no close without a handle";
    std::vector<std::string> expected(60, kOpenFailed);
    expected.push_back(kOpenGaveUp);
    EXPECT_EQ(deviceRecords(), expected);
}

TEST_F(EngineConnection, CloseLogsAndClosesOnce)
{
    const std::uint32_t handle = PSKeyStore::OpenTestEngine();
    testengine::clearJournal();
    PSKeyStore::CloseTestEngine(handle);
    PSKeyStore::CloseTestEngine(handle);  // the engine's answer is not looked at

    const std::vector<testengine::Call> closes = calls(Operation::Close);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].handle, handle);
    // The engine answers 0 to the second close because the handle is already closed, yet the call
    // still reaches it and is logged like the first.
    EXPECT_EQ(closes[1].result, 0);
    EXPECT_EQ(deviceRecords(), (std::vector<std::string>{kOpened, "DEBUG|\tCalling PSKeyStore::CloseTestEngine",
                                                         "DEBUG|\tCalling PSKeyStore::CloseTestEngine"}));
}

TEST_F(EngineConnection, RecordsNameThisUnitAndTheirLine)
{
    PSKeyStore::OpenTestEngine();
    // These are the unfiltered records, so the start-up record comes first and the one from
    // opening is at index 1.
    const std::vector<std::string> records = sandbox.records();
    ASSERT_EQ(records.size(), 2u);
    // The 14 characters of the file name are padded to 19 columns and the line number takes the
    // next four. The test asks just for a digit there, so moving code in that unit does not break
    // it.
    EXPECT_EQ(recordText(records[1]).substr(0, 19), "PSKeyStore.cpp     ");
    EXPECT_NE(recordText(records[1]).substr(19, 4).find_first_of("0123456789"), std::string::npos);
}

struct WriteCase {
    const char* label;
    std::uint16_t key;
    // The engine's answer to the write, not the value that PSKeyStore returns.
    std::int32_t result;
    std::uint32_t errorCode;
    std::vector<std::string> records;
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.label;
}

class KeyWrite : public DeviceTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(KeyWrite, PassesTheWordsAndReportsTheEngineResult)
{
    const WriteCase& c = GetParam();
    const std::uint32_t handle = PSKeyStore::OpenTestEngine();
    testengine::clearJournal();
    // The error code is scripted along with the result, but it is fetched only when the result is
    // not 1.
    testengine::scriptWrite(c.result, c.errorCode);
    const std::uint16_t words[] = {0x1234, 0xBEEF};

    // Any result other than 1 becomes -1, be it 0, 2 or a negative number.
    EXPECT_EQ(PSKeyStore::WriteKeyData(words, handle, 0x80, c.key, 2), c.result == 1 ? 0 : -1);

    const std::vector<testengine::Call> journal = testengine::journal();
    // This is an ASSERT because journal[1] is read below on failure. Success makes one engine
    // call; failure adds the error query, on the same handle.
    ASSERT_EQ(journal.size(), c.result == 1 ? 1u : 2u);
    EXPECT_EQ(journal[0].operation, Operation::Write);
    EXPECT_EQ(journal[0].handle, handle);
    EXPECT_EQ(journal[0].key, c.key);
    EXPECT_EQ(journal[0].store, 0x80);
    EXPECT_EQ(journal[0].length, 2);
    EXPECT_EQ(journal[0].words, (std::vector<std::uint16_t>{0x1234, 0xBEEF}));
    if (c.result != 1) {
        EXPECT_EQ(journal[1].operation, Operation::LastError);
        EXPECT_EQ(journal[1].handle, handle);
    }
    std::vector<std::string> expected{kOpened};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    EXPECT_EQ(deviceRecords(), expected);
}

// The key is logged in hexadecimal without leading zeros: 973 = 3 * 256 + 12 * 16 + 13 gives
// 0x3cd. The error code is logged as an unsigned decimal, so all ones reads 4294967295 and not -1.
INSTANTIATE_TEST_SUITE_P(Table, KeyWrite, ::testing::Values(
    WriteCase{"BootModeKey", 973, 1, 0,
              {"DEBUG|\tcalling TestEngine psWrite: address:0x3cd", "DEBUG|\tSucceeded: TestEngine psWrite()"}},
    WriteCase{"KeyZero", 0, 1, 0,
              {"DEBUG|\tcalling TestEngine psWrite: address:0x0", "DEBUG|\tSucceeded: TestEngine psWrite()"}},
    WriteCase{"HighestKey", 0xFFFF, 1, 0,
              {"DEBUG|\tcalling TestEngine psWrite: address:0xffff", "DEBUG|\tSucceeded: TestEngine psWrite()"}},
    WriteCase{"ResultZero", 973, 0, 17,
              {"DEBUG|\tcalling TestEngine psWrite: address:0x3cd",
               "ERROR|\tFailed: TestEngine psWrite() - TE Error:17"}},
    WriteCase{"ResultTwo", 973, 2, 5,
              {"DEBUG|\tcalling TestEngine psWrite: address:0x3cd",
               "ERROR|\tFailed: TestEngine psWrite() - TE Error:5"}},
    WriteCase{"NegativeResultAllOnesCode", 973, -1, 0xFFFFFFFFu,
              {"DEBUG|\tcalling TestEngine psWrite: address:0x3cd",
               "ERROR|\tFailed: TestEngine psWrite() - TE Error:4294967295"}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.label); });

TEST_F(DeviceTest, WriteOfNoWordsStillCallsTheEngine)
{
    const std::uint32_t handle = PSKeyStore::OpenTestEngine();
    // A null pointer is accepted together with a count of 0. The empty write is still passed on,
    // and the return value follows the engine's answer.
    EXPECT_EQ(PSKeyStore::WriteKeyData(nullptr, handle, 1, 42, 0), 0);
    const std::vector<testengine::Call> writes = calls(Operation::Write);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].length, 0);
    EXPECT_EQ(writes[0].store, 1);
    EXPECT_EQ(testengine::keyWords(42), std::vector<std::uint16_t>{});
}

struct VmCase {
    const char* label;
    bool disable;
    std::int32_t result;
    std::vector<std::string> records;
};

void PrintTo(const VmCase& c, std::ostream* out)
{
    *out << c.label;
}

class VmDisable : public DeviceTest, public ::testing::WithParamInterface<VmCase> {};

TEST_P(VmDisable, PassesTheFlag)
{
    const VmCase& c = GetParam();
    const std::uint32_t handle = PSKeyStore::OpenTestEngine();
    testengine::clearJournal();
    // Each row scripts the same error code, which must show up in the log only when the engine
    // refuses.
    testengine::scriptVmDisable(c.result, 0xFFFFFFFFu);

    EXPECT_EQ(PSKeyStore::WriteVMDisable(handle, c.disable), c.result == 1 ? 0 : -1);

    const std::vector<testengine::Call> journal = testengine::journal();
    ASSERT_EQ(journal.size(), c.result == 1 ? 1u : 2u);
    // The flag arrives as given, true for disabling; it is neither inverted nor dropped when the
    // engine refuses.
    EXPECT_EQ(journal[0].flag, c.disable);
    std::vector<std::string> expected{kOpened};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    EXPECT_EQ(deviceRecords(), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, VmDisable, ::testing::Values(
    VmCase{"DisableAccepted", true, 1, {"DEBUG|\tWriteVMDisable: 1"}},
    VmCase{"EnableAccepted", false, 1, {"DEBUG|\tWriteVMDisable: 0"}},
    VmCase{"DisableRefused", true, 0,
           {"DEBUG|\tWriteVMDisable: 1", "ERROR|\tFailed: TestEngine psWriteVmDisable() - TE Error:4294967295"}},
    VmCase{"EnableRefusedWithTwo", false, 2,
           {"DEBUG|\tWriteVMDisable: 0", "ERROR|\tFailed: TestEngine psWriteVmDisable() - TE Error:4294967295"}}),
    [](const ::testing::TestParamInfo<VmCase>& info) { return std::string(info.param.label); });

struct KeyListCase {
    const char* label;
    std::int32_t keyListIndex;
    // In order: the result, the words read, an optional returned length, and the error code.
    // Without a length, the number of words is the one reported.
    testengine::ReadAnswer answer;
    std::uint16_t baseAddress;
    std::int32_t expected;
    // The key that holds the list: 1200 plus the list index, cut to 16 bits.
    std::uint16_t listKey;
    std::vector<std::string> records;
};

void PrintTo(const KeyListCase& c, std::ostream* out)
{
    *out << c.label;
}

// The filler 0x7777 differs from the addresses looked for in the table, so the only match is at
// the given position. The position must be below the size.
std::vector<std::uint16_t> listWith(std::uint16_t address, std::size_t position, std::size_t size = 64)
{
    std::vector<std::uint16_t> words(size, 0x7777);
    words[position] = address;
    return words;
}

const std::string kReadInfo = "INFO|\tSucceeded - MapKeyAddress psRead(), reading ";

class KeyList : public DeviceTest, public ::testing::WithParamInterface<KeyListCase> {};

TEST_P(KeyList, MapsTheFirstMatchingEntry)
{
    const KeyListCase& c = GetParam();
    const std::uint32_t handle = PSKeyStore::OpenTestEngine();
    testengine::clearJournal();
    testengine::scriptRead(c.answer);

    // The mapped key is 1208 + 64 * list index + position, cut to 16 bits. List 1 at position 0
    // gives 1272, and list -2 at position 3 gives 1208 - 128 + 3 = 1083. The value -1 stands for a
    // failed read or an address that is not in the list.
    EXPECT_EQ(PSKeyStore::MapKeyAddress(handle, c.baseAddress, c.keyListIndex), c.expected);

    const std::vector<testengine::Call> reads = calls(Operation::Read);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].key, c.listKey);
    EXPECT_EQ(reads[0].store, 7);
    // The full 64 words are requested each time, even if the list turns out shorter.
    EXPECT_EQ(reads[0].length, 64);
    EXPECT_EQ(calls(Operation::LastError).size(), c.answer.result == 1 ? 0u : 1u);
    std::vector<std::string> expected{kOpened};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    EXPECT_EQ(deviceRecords(), expected);
}

const std::string kNotFound973 = "ERROR|Didn't find entry for key with base addr: 0x3cd in Key List";

// In FirstOfTwoMatches the 9 at position 2 wins over the one at 5, giving 1210. The returned
// length bounds the search: with 3, the match at position 3 is not found. A length of 100 is
// logged as it came, and position 63 is still searched. Index 64336 makes the list key 65536,
// which wraps to 0, and the mapped key 4118712, which wraps to 55480.
INSTANTIATE_TEST_SUITE_P(Table, KeyList, ::testing::Values(
    KeyListCase{"FirstPosition", 0, {1, listWith(973, 0), {}, 0}, 973, 1208, 1200, {kReadInfo + "64 bytes"}},
    KeyListCase{"LastPosition", 0, {1, listWith(973, 63), {}, 0}, 973, 1271, 1200, {kReadInfo + "64 bytes"}},
    KeyListCase{"SecondList", 1, {1, listWith(973, 0, 3), {}, 0}, 973, 1272, 1201, {kReadInfo + "3 bytes"}},
    KeyListCase{"FirstOfTwoMatches", 0, {1, {1, 2, 9, 4, 5, 9}, {}, 0}, 9, 1210, 1200, {kReadInfo + "6 bytes"}},
    KeyListCase{"BeyondTheReturnedLength", 0, {1, {1, 2, 3, 973}, 3, 0}, 973, -1, 1200,
                {kReadInfo + "3 bytes", kNotFound973}},
    KeyListCase{"ReturnedLengthAbove64", 0, {1, listWith(0xABC, 63), 100, 0}, 0xABC, 1271, 1200,
                {kReadInfo + "100 bytes"}},
    KeyListCase{"NoWords", 0, {1, {}, {}, 0}, 973, -1, 1200, {kReadInfo + "0 bytes", kNotFound973}},
    KeyListCase{"ReadFails", 0, {0, {973}, {}, 0xFFFFFFFFu}, 973, -1, 1200,
                {"ERROR|\tFailed: MapKeyAddress psRead() - TE Error:4294967295"}},
    KeyListCase{"ReadAnswersTwo", 0, {2, {973}, {}, 12}, 973, -1, 1200,
                {"ERROR|\tFailed: MapKeyAddress psRead() - TE Error:12"}},
    KeyListCase{"NegativeList", -2, {1, listWith(5, 3, 4), {}, 0}, 5, 1083, 1198, {kReadInfo + "4 bytes"}},
    KeyListCase{"ListKeyWrapsToZero", 64336, {1, {0xFFFF}, {}, 0}, 0xFFFF, 55480, 0, {kReadInfo + "1 bytes"}}),
    [](const ::testing::TestParamInfo<KeyListCase>& info) { return std::string(info.param.label); });

TEST_F(DeviceTest, KeyListIsReadFromTheDeviceEachTime)
{
    testengine::seedKey(1200, {10, 20, 30});
    const std::uint32_t handle = PSKeyStore::OpenTestEngine();
    // 30 is at position 2, hence 1208 + 2. After the list is replaced it is at position 0, so a
    // remembered list would give 1210 again and only one read.
    EXPECT_EQ(PSKeyStore::MapKeyAddress(handle, 30, 0), 1210);
    testengine::seedKey(1200, {30});
    EXPECT_EQ(PSKeyStore::MapKeyAddress(handle, 30, 0), 1208);
    EXPECT_EQ(calls(Operation::Read).size(), 2u);
}

}  // namespace
