#include "DeviceFixture.h"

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
        result.push_back(record.substr(0, record.find('|') + 1) + messageOf(record));
    }
    return result;
}

std::vector<testengine::Call> DeviceTest::calls(testengine::Operation operation)
{
    return testengine::journal(operation);
}

}  // namespace testsupport
