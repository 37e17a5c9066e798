#ifndef KETTLEWORKS_DEVICELOG_H
#define KETTLEWORKS_DEVICELOG_H

// Records of the device code: the message, the path of the source file that
// writes the record, and the line of the logging statement as decimal text.
// A message is a narrow literal or a std::string from FormatMessage.

#include "LogWriter.h"

#include <string>

#define DEVICELOG_STRINGIFY_(x) #x
#define DEVICELOG_STRINGIFY(x) DEVICELOG_STRINGIFY_(x)
#define DEVICELOG_LINE DEVICELOG_STRINGIFY(__LINE__)

#define DEBUG_RECORD(message) LogWriter_debug(::DeviceLog::Text(message), __FILE__, DEVICELOG_LINE)
#define INFO_RECORD(message) LogWriter_info(::DeviceLog::Text(message), __FILE__, DEVICELOG_LINE)
#define ERROR_RECORD(message) LogWriter_error(::DeviceLog::Text(message), __FILE__, DEVICELOG_LINE)

namespace DeviceLog {

inline const char* Text(const char* message)
{
    return message;
}

inline const char* Text(const std::string& message)
{
    return message.c_str();
}

}  // namespace DeviceLog

#endif
