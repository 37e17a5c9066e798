// The facade's records, its start-up and its level control. Every record of
// the facade carries a location in this file; a record function's location
// is made once, on its first call.

#include "LogWriter.h"
#include "LogWriterInternal.h"

#include <boost/filesystem/operations.hpp>

#include <log4cxx/basicconfigurator.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/spi/location/locationinfo.h>
#include <log4cxx/spi/loggerrepository.h>
#include <log4cxx/xml/domconfigurator.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#define LOGWRITER_STRINGIFY_(x) #x
#define LOGWRITER_STRINGIFY(x) LOGWRITER_STRINGIFY_(x)
// The current line as decimal text, for records that name the facade itself.
#define LOGWRITER_LINE_TEXT LOGWRITER_STRINGIFY(__LINE__)

boost::mutex LogWriter_mutex;
log4cxx::Logger* LogWriter_logger = nullptr;

namespace {

using log4cxx::Level;
using log4cxx::Logger;
using log4cxx::LevelPtr;
using log4cxx::spi::LocationInfo;

const char* const kFacadeLoggerName = "com.marrowfinch.utility.logwriter";

// The console appender stays from an earlier start-up that ended by an
// exception, so that a repeated start-up does not print every record twice.
bool consoleConfigured = false;

// Set at exit, before log4cxx destroys its loggers; from then on the facade
// leaves log4cxx alone. Set under LogWriter_mutex; atomic, as the redirection
// of the main log file reads it without the lock.
std::atomic<bool> loggersTornDown{false};

// log4cxx keeps its logger hierarchy in a function-local static made on its
// first use, and at exit statics go in reverse order of construction. This
// object is made when the start-up ends, after the hierarchy and whatever the
// start-up made in log4cxx, so it goes before them: an atexit handler or a
// static object that the host made before the first call runs later, and its
// calls find the facade closed instead of freed loggers. The flip takes the
// lock, so a record that another thread is writing is done before log4cxx
// goes; the mutex is a global made at load, so it outlives this object.
class TeardownWatch {
public:
    TeardownWatch() = default;
    TeardownWatch(const TeardownWatch&) = delete;
    TeardownWatch& operator=(const TeardownWatch&) = delete;
    ~TeardownWatch()
    {
        boost::mutex::scoped_lock lock(LogWriter_mutex);
        loggersTornDown = true;
    }
};

// Makes the watch once, on the way out of the start-up, however it ends: after
// a start-up that threw, a later call must not start again on a torn-down
// log4cxx either.
class WatchTeardownOnReturn {
public:
    WatchTeardownOnReturn() = default;
    WatchTeardownOnReturn(const WatchTeardownOnReturn&) = delete;
    WatchTeardownOnReturn& operator=(const WatchTeardownOnReturn&) = delete;
    ~WatchTeardownOnReturn() { static TeardownWatch watch; }
};

// Entry steps of the locking functions: the facade's lock from entry to
// return, and the start-up when it has not run yet. Once the loggers are torn
// down, logger() is null: records are dropped and the level reads as unknown.
class FacadeEntry {
public:
    FacadeEntry() : lock_(LogWriter_mutex)
    {
        if (LogWriter_logger == nullptr && !loggersTornDown)
            LogWriter_init();
    }
    FacadeEntry(const FacadeEntry&) = delete;
    FacadeEntry& operator=(const FacadeEntry&) = delete;

    log4cxx::Logger* logger() const { return loggersTornDown ? nullptr : LogWriter_logger; }

private:
    boost::mutex::scoped_lock lock_;
};

// log4cxx hands out each level as a new shared pointer; keeping one per level
// spares every record the reference count's atomic updates. Never destroyed,
// so that a record written while the process exits still finds it.
template <LevelPtr (*levelGetter)()>
const LevelPtr& cachedLevel()
{
    static const LevelPtr* const level = new LevelPtr(levelGetter());
    return *level;
}

#if LOG4CXX_LOGCHAR_IS_UTF8
// Eight bytes at a time: a record is ASCII when no byte has its high bit set.
bool isAscii(const std::string& text)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + i, 8);
        bits |= chunk;
    }
    for (; i < text.size(); ++i)
        bits |= static_cast<unsigned char>(text[i]);
    return (bits & kHighBits) == 0;
}
#endif

// The text of the record being written. Records are written one at a time,
// under LogWriter_mutex, so one buffer serves them all and keeps its
// capacity: a record costs no allocation of its own text. An uncommonly long
// record's room is handed back at the next one. Never destroyed, as the
// cached levels.
std::string& recordBuffer()
{
    constexpr std::size_t kRoomKept = 64 * 1024;
    static std::string* const buffer = new std::string();
    if (buffer->capacity() > kRoomKept)
        std::string().swap(*buffer);
    buffer->clear();
    return *buffer;
}

void write(Logger* logger, const LevelPtr& level, const char* message, const char* file, const char* line,
           const LocationInfo& location)
{
    std::string& text = recordBuffer();
    LogWriter_appendRecordText(text, message, file, line);
#if LOG4CXX_LOGCHAR_IS_UTF8
    // log4cxx decodes a narrow text from the locale's character set into a
    // copy, byte by byte; where its own texts are UTF-8, ASCII decodes to
    // itself, so such a text goes in as it is. The records come out the same.
    if (isAscii(text)) {
        logger->forcedLogLS(level, text, location);
        return;
    }
#endif
    logger->forcedLog(level, text, location);
}

// log4cxx's own test of a level: the one its macros make, inline where the
// logger's cached threshold already refuses the level. It takes a LoggerPtr;
// this one shares no ownership, as the repository owns the logger.
template <bool (*enabledFor)(const log4cxx::LoggerPtr&)>
bool isEnabled(log4cxx::Logger* logger)
{
    return enabledFor(log4cxx::LoggerPtr(log4cxx::LoggerPtr(), logger));
}

// The level test comes first, so a disabled record builds nothing.
template <bool (*enabledFor)(const log4cxx::LoggerPtr&), LevelPtr (*levelGetter)()>
void writeIfEnabled(const FacadeEntry& entry, const char* message, const char* file, const char* line,
                    const LocationInfo& location)
{
    log4cxx::Logger* logger = entry.logger();
    if (logger == nullptr || !isEnabled<enabledFor>(logger))
        return;
    write(logger, cachedLevel<levelGetter>(), message, file, line, location);
}

LevelPtr levelFor(unsigned int value)
{
    switch (value) {
    case LogLevel_Off: return Level::getOff();
    case LogLevel_Fatal: return Level::getFatal();
    case LogLevel_Error: return Level::getError();
    case LogLevel_Warn: return Level::getWarn();
    case LogLevel_Info: return Level::getInfo();
    case LogLevel_Debug: return Level::getDebug();
    case LogLevel_Trace: return Level::getTrace();
    case LogLevel_All: return Level::getAll();
    default: return LevelPtr();
    }
}

LogLevel logLevelFor(int levelValue)
{
    switch (levelValue) {
    case Level::OFF_INT: return LogLevel_Off;
    case Level::FATAL_INT: return LogLevel_Fatal;
    case Level::ERROR_INT: return LogLevel_Error;
    case Level::WARN_INT: return LogLevel_Warn;
    case Level::INFO_INT: return LogLevel_Info;
    case Level::DEBUG_INT: return LogLevel_Debug;
    case Level::TRACE_INT: return LogLevel_Trace;
    case Level::ALL_INT: return LogLevel_All;
    default: return LogLevel_Unknown;
    }
}

void configureConsole()
{
    if (consoleConfigured)
        return;
    log4cxx::BasicConfigurator::configure(std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%r [%t] %p %c %x - %m%n")));
    consoleConfigured = true;
}

void readConfigurationFile(const std::string& allUsersFolder)
{
    namespace fs = boost::filesystem;
    const fs::path candidate = fs::path(allUsersFolder) / LogWriter_configSubpath();
    if (fs::is_regular_file(fs::status(candidate))) {
        log4cxx::xml::DOMConfigurator::configure(candidate.string());
        return;
    }
    const fs::path inCurrentFolder = LogWriter_configFileName();
    if (fs::is_regular_file(fs::status(inCurrentFolder)))
        log4cxx::xml::DOMConfigurator::configure(inCurrentFolder.string());
}

void placeLogFiles()
{
    const log4cxx::LoggerPtr root = log4cxx::LogManager::getLoggerRepository()->getRootLogger();
    LogWriter_setAppenderFile("Orvane.log", root->getAppender(LOG4CXX_STR("RollingFileAppender")).get());
    LogWriter_setAppenderFile("Orvane.xml", root->getAppender(LOG4CXX_STR("RollingFileAppenderXml")).get());
}

}  // namespace

bool LogWriter_loggersTornDown()
{
    return loggersTornDown.load();
}

boost::filesystem::path LogWriter_configSubpath()
{
    return boost::filesystem::path("Marrowfinch/OrvaneHub/Orvane.log4cxx");
}

boost::filesystem::path LogWriter_configFileName()
{
    return boost::filesystem::path("Orvane.log4cxx");
}

void LogWriter_init()
{
    configureConsole();
    // log4cxx's logger hierarchy exists from here on.
    const WatchTeardownOnReturn watchTeardown;

    std::string allUsersFolder;
    if (LogWriter_getCommonAppDataFolder(allUsersFolder) == 0) {
        readConfigurationFile(allUsersFolder);
        placeLogFiles();
    }

    LogWriter_logger = log4cxx::LogManager::getLogger(std::string(kFacadeLoggerName)).get();
    if (LogWriter_logger == nullptr)
        return;
    // One line: the record's text and its location name the same line.
    LogWriter_logger->forcedLog(Level::getInfo(), LogWriter_formatMessage("Log Writer started.", __FILE__, LOGWRITER_LINE_TEXT), LOG4CXX_LOCATION);
}

void LogWriter_trace(const char* message, const char* file, const char* line)
{
    static const LocationInfo location = LOG4CXX_LOCATION;
    FacadeEntry entry;
    writeIfEnabled<&Logger::isTraceEnabledFor, &Level::getTrace>(entry, message, file, line, location);
}

void LogWriter_debug(const char* message, const char* file, const char* line)
{
    static const LocationInfo location = LOG4CXX_LOCATION;
    FacadeEntry entry;
    writeIfEnabled<&Logger::isDebugEnabledFor, &Level::getDebug>(entry, message, file, line, location);
}

void LogWriter_info(const char* message, const char* file, const char* line)
{
    static const LocationInfo location = LOG4CXX_LOCATION;
    FacadeEntry entry;
    writeIfEnabled<&Logger::isInfoEnabledFor, &Level::getInfo>(entry, message, file, line, location);
}

void LogWriter_warn(const char* message, const char* file, const char* line)
{
    static const LocationInfo location = LOG4CXX_LOCATION;
    FacadeEntry entry;
    writeIfEnabled<&Logger::isWarnEnabledFor, &Level::getWarn>(entry, message, file, line, location);
}

void LogWriter_error(const char* message, const char* file, const char* line)
{
    static const LocationInfo location = LOG4CXX_LOCATION;
    FacadeEntry entry;
    writeIfEnabled<&Logger::isErrorEnabledFor, &Level::getError>(entry, message, file, line, location);
}

void LogWriter_fatal(const char* message, const char* file, const char* line)
{
    static const LocationInfo location = LOG4CXX_LOCATION;
    FacadeEntry entry;
    writeIfEnabled<&Logger::isFatalEnabledFor, &Level::getFatal>(entry, message, file, line, location);
}

void LogWriter_logassert(bool condition, const char* message, const char* file, const char* line)
{
    static const LocationInfo location = LOG4CXX_LOCATION;
    FacadeEntry entry;
    if (condition)
        return;
    writeIfEnabled<&Logger::isErrorEnabledFor, &Level::getError>(entry, message, file, line, location);
}

bool LogWriter_isEnabledFor(LogLevel level)
{
    FacadeEntry entry;
    log4cxx::Logger* logger = entry.logger();
    if (logger == nullptr)
        return false;
    switch (level) {
    case LogLevel_Fatal: return isEnabled<&Logger::isFatalEnabledFor>(logger);
    case LogLevel_Error: return isEnabled<&Logger::isErrorEnabledFor>(logger);
    case LogLevel_Warn: return isEnabled<&Logger::isWarnEnabledFor>(logger);
    case LogLevel_Info: return isEnabled<&Logger::isInfoEnabledFor>(logger);
    case LogLevel_Debug: return isEnabled<&Logger::isDebugEnabledFor>(logger);
    case LogLevel_Trace: return isEnabled<&Logger::isTraceEnabledFor>(logger);
    default: return false;
    }
}

void LogWriter_setLogLevel(const LogLevel level)
{
    FacadeEntry entry;
    log4cxx::Logger* logger = entry.logger();
    if (logger == nullptr)
        return;
    const unsigned int value = static_cast<unsigned int>(level);
    if (value <= LogLevel_All)
        logger->setLevel(levelFor(value));
    // One line: the record's text and its location name the same line.
    logger->forcedLog(Level::getInfo(), LogWriter_formatMessage("Log level set to: ", __FILE__, LOGWRITER_LINE_TEXT) + std::to_string(static_cast<int>(level)), LOG4CXX_LOCATION);
}

LogLevel LogWriter_getLogLevel(void)
{
    FacadeEntry entry;
    log4cxx::Logger* logger = entry.logger();
    if (logger == nullptr)
        return LogLevel_Unknown;
    const LevelPtr& own = logger->getLevel();
    return own ? logLevelFor(own->toInt()) : LogLevel_Unknown;
}
