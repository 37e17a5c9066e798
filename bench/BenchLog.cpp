/*
 * Switches the facade's logger between the two configured appenders and reads back what they
 * wrote. Both appenders are fetched by name on first use and held in static pointers, which the
 * other functions go through. That first use has to come after the log configuration is loaded and
 * while each appender is still on its configured logger.
 */
#include "BenchLog.h"

#include "BenchFolders.h"

#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/pool.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace bench {
namespace {

log4cxx::AppenderPtr configuredAppender(const log4cxx::LoggerPtr& logger, const char* name)
{
    log4cxx::AppenderPtr appender = logger->getAppender(log4cxx::LogString(name));
    if (!appender)
        throw std::runtime_error(std::string("the benchmark configuration has no appender ") + name);
    return appender;
}

// Looked up once, while each is still on the logger that the configuration
// gave it.
const log4cxx::AppenderPtr& appenderFor(Appender appender)
{
    // Both lookups run on the first call, whichever appender is asked for. The pointers also keep
    // an appender alive while it is detached from the facade's logger.
    static const log4cxx::AppenderPtr records = configuredAppender(facadeLogger(), kRecordsAppender);
    static const log4cxx::AppenderPtr buffered =
        configuredAppender(log4cxx::Logger::getLogger(kBufferedHolderLogger), kBufferedRecordsAppender);
    return appender == Appender::File ? records : buffered;
}

}  // namespace

const log4cxx::LoggerPtr& facadeLogger()
{
    static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("com.marrowfinch.utility.logwriter");
    return logger;
}

void useAppender(Appender appender)
{
    // Both references are taken before anything is removed, since a lookup by name would fail on
    // an appender already detached.
    const log4cxx::AppenderPtr& wanted = appenderFor(appender);
    const log4cxx::AppenderPtr& other = appenderFor(appender == Appender::File ? Appender::BufferedIO : Appender::File);
    const log4cxx::LoggerPtr& logger = facadeLogger();
    // removeAppender leaves the appender open, unlike removeAllAppenders.
    logger->removeAppender(other);
    // With this check, asking twice for the same appender changes nothing the second time.
    if (!logger->isAttached(wanted))
        logger->addAppender(wanted);
}

std::vector<std::string> writtenLines(Appender appender)
{
    if (appender == Appender::BufferedIO) {
        // Re-opening the file, for appending, writes out what the buffer holds.
        log4cxx::helpers::Pool pool;
        // The cast relies on the configuration declaring this appender as a FileAppender.
        std::dynamic_pointer_cast<log4cxx::FileAppender>(appenderFor(appender))->activateOptions(pool);
    }
    std::vector<std::string> lines;
    std::ifstream in(appender == Appender::File ? recordsFile() : bufferedRecordsFile(), std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace bench
