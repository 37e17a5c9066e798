// A second library under the engine's name: the six operations over one
// fixed key, and a count of the calls that a test reads through dlsym.

#include "TestEngine.h"

#include <atomic>

namespace {
std::atomic<int> calls{0};
constexpr uint32_t kHandle = 0xA17E;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int alternateEngineCalls()
{
    return calls.load();
}

uint32_t openTestEngine(int32_t, const char*, int32_t, int32_t, int32_t)
{
    ++calls;
    return kHandle;
}

int32_t closeTestEngine(uint32_t)
{
    ++calls;
    return 1;
}

int32_t psRead(uint32_t handle, uint16_t, uint16_t, int32_t capacity, uint16_t* words, uint16_t* length)
{
    ++calls;
    if (handle != kHandle || capacity < 1)
        return 0;
    words[0] = 0x0A17;
    *length = 1;
    return 1;
}

int32_t psWrite(uint32_t, uint16_t, uint16_t, int32_t, const uint16_t*)
{
    ++calls;
    return 1;
}

int32_t psWriteVmDisable(uint32_t, bool)
{
    ++calls;
    return 1;
}

uint32_t teGetLastError(uint32_t)
{
    ++calls;
    return 0;
}
}
