// Takes the address of every function that crosses a DLL boundary, as the
// library (KETTLEWORKS_BUILDING) or a host sees it, so that the dllimport and
// dllexport declarations compile for Windows. Never linked into anything.

#include "DMResult.h"
#include "IKettleworksImpl.h"
#include "KettleworkParams.h"
#include "Kettleworks.h"
#include "KettleworksApi.h"
#include "LogWriter.h"
#include "SimulatedEngine.h"
#include "TestEngine.h"

#include <cstdint>
#include <vector>

namespace dllcheck {

using Message = void (*)(const char*, const char*, const char*);

// Typed pointers, so a changed signature fails here as it would at the boundary.
struct Imports {
    std::uint32_t (*openTestEngine)(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t);
    std::int32_t (*closeTestEngine)(std::uint32_t);
    std::int32_t (*psRead)(std::uint32_t, std::uint16_t, std::uint16_t, std::int32_t, std::uint16_t*,
                           std::uint16_t*);
    std::int32_t (*psWrite)(std::uint32_t, std::uint16_t, std::uint16_t, std::int32_t, const std::uint16_t*);
    std::int32_t (*psWriteVmDisable)(std::uint32_t, bool);
    std::uint32_t (*teGetLastError)(std::uint32_t);
    IKettleworksImpl* (*getKettleworks)();
    IKettleworksImpl* (*instance)();
    Message messages[6];
    void (*logassert)(bool, const char*, const char*, const char*);
    void (*setLogLevel)(LogLevel);
    LogLevel (*getLogLevel)();
    void (*setLogFilename)(const char*);
    void (*seedKey)(std::uint16_t, std::vector<std::uint16_t>);
    void (*reset)();
};

// Filled at run time, so that each address of an imported function is read
// from the import table (__imp_), as a host's call would be.
void collect(Imports& imports);

}  // namespace dllcheck

// One field at a time: an aggregate of addresses is folded into a constant.
void dllcheck::collect(Imports& imports)
{
    imports.openTestEngine = &openTestEngine;
    imports.closeTestEngine = &closeTestEngine;
    imports.psRead = &psRead;
    imports.psWrite = &psWrite;
    imports.psWriteVmDisable = &psWriteVmDisable;
    imports.teGetLastError = &teGetLastError;
    imports.getKettleworks = &getKettleworks;
    imports.instance = &Kettleworks::Instance;
    imports.messages[0] = &LogWriter_trace;
    imports.messages[1] = &LogWriter_debug;
    imports.messages[2] = &LogWriter_info;
    imports.messages[3] = &LogWriter_warn;
    imports.messages[4] = &LogWriter_error;
    imports.messages[5] = &LogWriter_fatal;
    imports.logassert = &LogWriter_logassert;
    imports.setLogLevel = &LogWriter_setLogLevel;
    imports.getLogLevel = &LogWriter_getLogLevel;
    imports.setLogFilename = &LogWriter_setLogFilename;
    imports.seedKey = &testengine::seedKey;
    imports.reset = &testengine::reset;
}
