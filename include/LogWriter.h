#ifndef KETTLEWORKS_LOGWRITER_H
#define KETTLEWORKS_LOGWRITER_H

// The logging facade: leveled records written through the logger
// "com.marrowfinch.utility.logwriter". The facade sets itself up on the first
// call of any function here but LogWriter_setLogFilename.
//
// Every record function takes the message, the caller's source-file path and
// the caller's line number as decimal text, all NUL-terminated; a null pointer
// is taken as an empty text.
//
// The functions throw no exception of their own, but these may pass through
// to the caller: boost::filesystem::filesystem_error when the status of a
// configuration or log folder cannot be queried (access denied, a loop of
// symbolic links), during the set-up or LogWriter_setLogFilename; a failed set-up
// runs again on the next call. std::bad_alloc when memory runs out. And
// whatever log4cxx itself throws.

#include "KettleworksApi.h"

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#ifdef __cplusplus
enum LogLevel : int
#else
typedef enum LogLevel
#endif
{
    LogLevel_Off = 0,
    LogLevel_Fatal = 1,
    LogLevel_Error = 2,
    LogLevel_Warn = 3,
    LogLevel_Info = 4,
    LogLevel_Debug = 5,
    LogLevel_Trace = 6,
    LogLevel_All = 7,
    // Only returned by LogWriter_getLogLevel: the logger has no level of its
    // own, or one that is none of the above.
    LogLevel_Unknown = 8
#ifdef __cplusplus
};
#else
} LogLevel;
#endif

KETTLEWORKS_API void LogWriter_trace(const char* message, const char* file, const char* line);
KETTLEWORKS_API void LogWriter_debug(const char* message, const char* file, const char* line);
KETTLEWORKS_API void LogWriter_info(const char* message, const char* file, const char* line);
KETTLEWORKS_API void LogWriter_warn(const char* message, const char* file, const char* line);
KETTLEWORKS_API void LogWriter_error(const char* message, const char* file, const char* line);
KETTLEWORKS_API void LogWriter_fatal(const char* message, const char* file, const char* line);

// Writes an ERROR record when condition is false.
KETTLEWORKS_API void LogWriter_logassert(bool condition, const char* message, const char* file,
                                         const char* line);

// Sets the facade logger's own level for 0 to 7 and leaves it alone for any
// other value; writes "Log level set to: <level>" at INFO either way.
KETTLEWORKS_API void LogWriter_setLogLevel(const LogLevel level);

// The facade logger's own level, LogLevel_Unknown when it has none of the
// levels above.
KETTLEWORKS_API LogLevel LogWriter_getLogLevel(void);

// Points the root logger's appender "RollingFileAppender" at fileName inside
// the per-user log folder. Does not start the facade; a null fileName changes
// nothing.
KETTLEWORKS_API void LogWriter_setLogFilename(const char* fileName);

#ifdef __cplusplus
}
#endif

#endif
