#ifndef KETTLEWORKS_TESTS_DEVICEFIXTURE_H
#define KETTLEWORKS_TESTS_DEVICEFIXTURE_H

// A sandbox whose logging configuration captures every record, and a
// simulated engine reset to its empty state.

#include "Sandbox.h"
#include "SimulatedEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class DeviceTest : public ::testing::Test {
protected:
    DeviceTest();

    // "LEVEL|message" of every record after the start-up record.
    std::vector<std::string> deviceRecords() const;

    // The journal's calls of one operation.
    static std::vector<testengine::Call> calls(testengine::Operation operation);

    Sandbox sandbox;
};

// A device test with the engine already open and the journal cleared.
class OpenEngineTest : public DeviceTest {
protected:
    OpenEngineTest();

    // Records after the open's own record.
    std::vector<std::string> recordsAfterOpen() const;

    std::uint32_t handle;
};

}  // namespace testsupport

#endif
