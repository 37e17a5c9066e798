#ifndef KETTLEWORKS_LOGWRITER_INTERNAL_H
#define KETTLEWORKS_LOGWRITER_INTERNAL_H

// The facade's own operations and state, shared by its units and reachable by
// the tests; none of it is exported.

#include "LogWriter.h"

#include <boost/filesystem/path.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <string>

namespace log4cxx {
class Appender;
class Logger;
}

// Serialises the nine locking functions, from entry to return.
extern boost::mutex LogWriter_mutex;

// The logger "com.marrowfinch.utility.logwriter", set once by the start-up and
// never cleared; null until the start-up has run. Guarded by LogWriter_mutex.
// The logger repository owns the logger.
extern log4cxx::Logger* LogWriter_logger;

// Whether a record function would write a record at level now (LogLevel_Fatal
// to LogLevel_Trace): the same lock, the same start-up on the first call and
// the same level test. For callers that make a message only for a record that
// is written. False for any other level.
bool LogWriter_isEnabledFor(LogLevel level);

// The record text: base name of file in 18 columns, a blank, line in 4
// columns, then message. Widths are minimums counted in bytes.
std::string LogWriter_formatMessage(const char* message, const char* file, const char* line);

// The same record text, appended to record.
void LogWriter_appendRecordText(std::string& record, const char* message, const char* file, const char* line);

// Writes the base name of file, by the path rules of Windows, into buffer:
// at most size - 1 bytes and a NUL.
void LogWriter_baseFileName(const char* file, char* buffer, std::size_t size);

// The start-up; runs with LogWriter_mutex held and LogWriter_logger null.
void LogWriter_init();

// Whether log4cxx has begun to tear down its loggers as the process exits.
bool LogWriter_loggersTornDown();

boost::filesystem::path LogWriter_configSubpath();
boost::filesystem::path LogWriter_configFileName();

// 0 with folder replaced by the folder's text narrowed by low byte, or 1 with
// folder unchanged.
int LogWriter_getLocalAppDataFolder(std::string& folder);
int LogWriter_getCommonAppDataFolder(std::string& folder);

boost::filesystem::path LogWriter_logSubfolder();

// Points a classic size-based rolling file appender at fileName inside the
// per-user log folder and re-activates it; does nothing for any other
// appender, a null one, or when the per-user folder is not a directory.
void LogWriter_setAppenderFile(const char* fileName, log4cxx::Appender* appender);

#endif
