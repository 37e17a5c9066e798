#ifndef KETTLEWORKS_DEVICELOG_H
#define KETTLEWORKS_DEVICELOG_H

// Records of the device code: the message, the path of the source file that
// writes the record, and the line of the logging statement as decimal text.
// A message is a fixed narrow text or an expression that makes one, such as
// DeviceMessage(...); that expression is evaluated only when the facade lets
// the record's level through, so a discarded record makes no text.

#include "ClassicFormat.h"
#include "LogWriter.h"
#include "LogWriterInternal.h"
#include "WideText.h"

#include <string>
#include <type_traits>

#define DEVICELOG_STRINGIFY_(x) #x
#define DEVICELOG_STRINGIFY(x) DEVICELOG_STRINGIFY_(x)
#define DEVICELOG_LINE DEVICELOG_STRINGIFY(__LINE__)

#define DEVICELOG_RECORD(level, record, message) \
    ::DeviceLog::Write(level, record, [&]() -> decltype(auto) { return (message); }, __FILE__, DEVICELOG_LINE)

#define DEBUG_RECORD(message) DEVICELOG_RECORD(LogLevel_Debug, &LogWriter_debug, message)
#define INFO_RECORD(message) DEVICELOG_RECORD(LogLevel_Info, &LogWriter_info, message)
#define ERROR_RECORD(message) DEVICELOG_RECORD(LogLevel_Error, &LogWriter_error, message)

namespace PSKeyStore {

// A device message from a wide printf-style format by the classic locale,
// narrowed.
template <typename... Arguments>
std::string DeviceMessage(const wchar_t* format, const Arguments&... arguments)
{
    return Narrow(FormatWide(format, arguments...));
}

}  // namespace PSKeyStore

namespace DeviceLog {

using RecordFunction = void (*)(const char* message, const char* file, const char* line);

// A fixed text goes straight to the record function, which tests the level
// itself; a message that must be made waits for the facade's level test.
template <typename MakeMessage>
void Write(LogLevel level, RecordFunction record, const MakeMessage& makeMessage, const char* file, const char* line)
{
    if constexpr (std::is_convertible_v<decltype(makeMessage()), const char*>) {
        record(makeMessage(), file, line);
    } else {
        if (LogWriter_isEnabledFor(level)) {
            const std::string message = makeMessage();
            record(message.c_str(), file, line);
        }
    }
}

}  // namespace DeviceLog

#endif
