/*
 * Prepares the sandbox, the capturing log configuration and the simulated engine for device tests;
 * the base constructor runs first, so the configuration is on disk before OpenTestEngine is
 * called.
 */
#include "DeviceFixture.h"

#include "PSKeyStore.h"

namespace testsupport {

DeviceTest::DeviceTest()
{
    sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile()) + rootLogger("ALL", {"Capture"}));
    testengine::reset();
}

std::vector<std::string> DeviceTest::deviceRecords() const
{
    std::vector<std::string> result;
    for (const std::string& record : sandbox.records()) {
        if (isStartupRecord(record))
            continue;
        // Keeps the level and its bar but drops the file and line columns between them and the
        // message.
        result.push_back(record.substr(0, record.find('|') + 1) + messageOf(record));
    }
    return result;
}

std::vector<testengine::Call> DeviceTest::calls(testengine::Operation operation)
{
    return testengine::journal(operation);
}

OpenEngineTest::OpenEngineTest() : handle(PSKeyStore::OpenTestEngine())
{
    testengine::clearJournal();
}

std::vector<std::string> OpenEngineTest::recordsAfterOpen() const
{
    std::vector<std::string> records = deviceRecords();
    // Erasing from an empty vector would be undefined.
    if (!records.empty())
        records.erase(records.begin());
    return records;
}

}  // namespace testsupport
