// Callers on several threads at once: the facade's records, its start-up and
// redirection, and the device operations.

#include "DeviceFixture.h"
#include "Kettleworks.h"
#include "LogWriter.h"
#include "RecordBuilder.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

std::string threadMessage(int t)
{
    // For t = 3 this gives "thread 3 " followed by 400 times 'd'. The length and the distinct
    // letter make text mixed in from another thread visible. The number must stay a single digit,
    // because the check below reads it from one fixed position.
    return "thread " + std::to_string(t) + " " + std::string(400, char('a' + t));
}

// Each record whole: the caller's columns and one thread's full message.
void expectWholeRecords(const std::vector<std::string>& records, std::vector<int>& perThread)
{
    for (const std::string& record : records) {
        // The start record comes from the facade, not from a worker, and has different columns.
        if (isStartupRecord(record))
            continue;
        // The prefix is "INFO|" with 5 characters plus 23 for the caller's columns: the file name
        // padded to 18, a space, and the line number padded to 4. A failed ASSERT leaves only this
        // helper, so the tally stays short and the caller's comparison fails as well.
        ASSERT_EQ(record.substr(0, 5 + 23), "INFO|Worker.cpp" + std::string(8, ' ') + " 7   ") << record;
        const std::string text = messageOf(record);
        ASSERT_GT(text.size(), 8u) << record;
        // "thread " fills positions 0 to 6, so position 7 holds the thread's digit. The size check
        // above keeps this index in range, and the two checks below guard the index into
        // perThread.
        const int t = text[7] - '0';
        ASSERT_GE(t, 0);
        ASSERT_LT(t, static_cast<int>(perThread.size()));
        ASSERT_EQ(text, threadMessage(t));
        ++perThread[t];
    }
}

class Threads : public ::testing::Test {
protected:
    Sandbox sandbox;
};

TEST_F(Threads, ConcurrentRecordsStayWhole)
{
    sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile()) + rootLogger("ALL", {"Capture"}));
    constexpr int kThreads = 8;
    constexpr int kRecordsEach = 200;
    // No facade call is made before the threads begin, so their first calls compete to run the
    // start.
    onThreads(kThreads, [](int t) {
        const std::string message = threadMessage(t);
        for (int i = 0; i < kRecordsEach; ++i)
            LogWriter_info(message.c_str(), "Worker.cpp", "7");
    });

    const std::vector<std::string> records = sandbox.records();
    // 8 threads with 200 records each, plus one start record: 1601.
    ASSERT_EQ(records.size(), 1u + kThreads * kRecordsEach);
    EXPECT_TRUE(isStartupRecord(records[0])) << "the start-up ran once, before every other record";
    std::vector<int> perThread(kThreads, 0);
    expectWholeRecords(records, perThread);
    EXPECT_EQ(perThread, std::vector<int>(kThreads, kRecordsEach));
}

TEST_F(Threads, RedirectionWhileOthersLogLosesNoRecord)
{
    sandbox.writeAllUsersConfig(classicRollingAppender("RollingFileAppender", sandbox.root() / "configured.log") +
                                rootLogger("ALL", {"RollingFileAppender"}));
    // Finishes the start on this thread, so the first two lines of Orvane.log are known before the
    // workers begin: the start record, then this one.
    LogWriter_info("started", "Worker.cpp", "7");
    constexpr int kThreads = 4;
    constexpr int kRecordsEach = 300;
    const std::vector<std::string> names = {"first.log", "second.log", "third.log"};
    onThreads(kThreads + 1, [&](int t) {
        // Threads 0 to 3 log while the extra one, number 4, switches the output file three times.
        if (t == kThreads) {
            for (const std::string& name : names)
                LogWriter_setLogFilename(name.c_str());
            return;
        }
        const std::string message = threadMessage(t);
        for (int i = 0; i < kRecordsEach; ++i)
            LogWriter_info(message.c_str(), "Worker.cpp", "7");
    });

    std::vector<std::string> records = readLines(sandbox.logFolder() / "Orvane.log");
    ASSERT_GE(records.size(), 2u);
    // This text has only 7 characters and belongs to no worker, so it would fail the checks in
    // expectWholeRecords. The start record may stay, as it is skipped there.
    records.erase(records.begin() + 1);  // "started"
    // Which file a record lands in depends on timing, so only the sum over the four files is
    // fixed: 4 × 300 records. The order of joining them does not matter.
    for (const std::string& name : names) {
        const std::vector<std::string> more = readLines(sandbox.logFolder() / name);
        records.insert(records.end(), more.begin(), more.end());
    }
    std::vector<int> perThread(kThreads, 0);
    expectWholeRecords(records, perThread);
    EXPECT_EQ(perThread, std::vector<int>(kThreads, kRecordsEach));
}

class DeviceThreads : public DeviceTest {};

TEST_F(DeviceThreads, OperationsOnSeveralThreadsEachUseTheirOwnEngine)
{
    IKettleworksImpl* settings = getKettleworks();
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    // The workers only count failures, and the count is atomic because several of them may add to
    // it at once. The assertion follows on the main thread.
    std::atomic<int> failures{0};
    onThreads(kThreads, [&](int t) {
        // Each thread has its own address, 100 to 103, so a value read back can only differ
        // through interference between the operations, not through another thread's write.
        const std::u16string address = utf16(std::to_string(100 + t));
        for (int round = 0; round < kRounds; ++round) {
            const std::u16string value = utf16(std::to_string(round));
            const KettleworkParams write =
                makeRecord({{"address", address}, {"format", u"word"}, {"value", value}});
            KettleworkParams read = makeRecord({{"address", address}, {"format", u"word"}, {"numWords", u"1"}}, 1);
            // Text in word format is read as hexadecimal, so round 17 writes "17" and must read
            // back "0x17". The read is skipped after a failed write, and a round adds at most one
            // failure.
            if (settings->WritePSKeyStore(&write, 1, -1) != Marrowfinch::DM::DMResult_Success ||
                settings->ReadPSKeyStore(&read, 1, -1) != Marrowfinch::DM::DMResult_Success ||
                fieldText(read.value) != u"0x" + value)
                ++failures;
        }
    });
    settings->Release();

    EXPECT_EQ(failures.load(), 0);
    // One open for the write and one for the read in each round: 2 × 4 × 25 = 200, matched by as
    // many closes. A shared engine would give fewer.
    EXPECT_EQ(calls(testengine::Operation::Open).size(), 2u * kThreads * kRounds);
    EXPECT_EQ(calls(testengine::Operation::Close).size(), 2u * kThreads * kRounds);
}

}  // namespace
