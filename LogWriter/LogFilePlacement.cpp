#include "LogWriter.h"
#include "LogWriterInternal.h"
#include "ShellFolder.h"

#include <boost/filesystem/operations.hpp>

#include <log4cxx/helpers/pool.h>
#include <log4cxx/helpers/transcoder.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/rolling/fixedwindowrollingpolicy.h>
#include <log4cxx/rolling/rollingfileappender.h>
#include <log4cxx/rolling/sizebasedtriggeringpolicy.h>
#include <log4cxx/spi/loggerrepository.h>

#include <memory>

namespace {

using log4cxx::rolling::FixedWindowRollingPolicy;
using log4cxx::rolling::RollingFileAppender;
using log4cxx::rolling::SizeBasedTriggeringPolicy;

int lookUpFolder(int folderId, std::string& folder)
{
    char16_t answer[platform::kFolderPathUnits] = {};
    if (platform::shellGetFolderPath(nullptr, folderId, nullptr, platform::kFolderTypeDefault, answer) < 0)
        return 1;
    std::string narrowed;
    for (const char16_t* unit = answer; *unit != u'\0'; ++unit)
        narrowed.push_back(static_cast<char>(*unit & 0xFF));
    folder = std::move(narrowed);
    return 0;
}

// The classic size-based rolling file appender. log4cxx 1.0 has a single
// rolling class; the classic configuration is the one that rolls a fixed
// window of backups by size.
RollingFileAppender* asClassicRollingAppender(log4cxx::Appender* appender)
{
    auto* rolling = dynamic_cast<RollingFileAppender*>(appender);
    if (rolling == nullptr)
        return nullptr;
    const bool fixedWindow = dynamic_cast<FixedWindowRollingPolicy*>(rolling->getRollingPolicy().get()) != nullptr;
    const bool sizeBased = dynamic_cast<SizeBasedTriggeringPolicy*>(rolling->getTriggeringPolicy().get()) != nullptr;
    return fixedWindow && sizeBased ? rolling : nullptr;
}

// Re-activation keeps the rolling policy's file-name pattern, which names the
// old file; a fresh window for the new name keeps the backups beside it.
void renewRollingWindow(RollingFileAppender& appender, const log4cxx::LogString& fileName)
{
    auto old = std::dynamic_pointer_cast<FixedWindowRollingPolicy>(appender.getRollingPolicy());
    auto window = std::make_shared<FixedWindowRollingPolicy>();
    window->setFileNamePattern(fileName + LOG4CXX_STR(".%i"));
    window->setMinIndex(old->getMinIndex());
    window->setMaxIndex(old->getMaxIndex());
    appender.setRollingPolicy(window);
}

}  // namespace

int LogWriter_getLocalAppDataFolder(std::string& folder)
{
    return lookUpFolder(platform::kFolderLocalAppData | platform::kFolderFlagCreate, folder);
}

int LogWriter_getCommonAppDataFolder(std::string& folder)
{
    return lookUpFolder(platform::kFolderCommonAppData | platform::kFolderFlagCreate, folder);
}

boost::filesystem::path LogWriter_logSubfolder()
{
    return boost::filesystem::path("Marrowfinch/logs/");
}

void LogWriter_setAppenderFile(const char* fileName, log4cxx::Appender* appender)
{
    RollingFileAppender* rolling = asClassicRollingAppender(appender);
    if (rolling == nullptr || fileName == nullptr)
        return;

    std::string folder;
    if (LogWriter_getLocalAppDataFolder(folder) != 0)
        return;
    const boost::filesystem::path folderPath(folder);
    if (!boost::filesystem::is_directory(boost::filesystem::status(folderPath)))
        return;

    boost::filesystem::path filePath = folderPath;
    filePath /= LogWriter_logSubfolder();
    filePath /= boost::filesystem::path(fileName);

    log4cxx::LogString logFileName;
    log4cxx::helpers::Transcoder::decode(filePath.string(), logFileName);

    renewRollingWindow(*rolling, logFileName);
    rolling->setFile(logFileName);
    log4cxx::helpers::Pool pool;
    rolling->activateOptions(pool);
}

void LogWriter_setLogFilename(const char* fileName)
{
    // The repository's root logger, not LogManager's: that one would run
    // log4cxx's own search for a default configuration before the start-up.
    const log4cxx::AppenderPtr appender =
        log4cxx::LogManager::getLoggerRepository()->getRootLogger()->getAppender(LOG4CXX_STR("RollingFileAppender"));
    // The counted reference keeps the appender alive while a start-up on
    // another thread may replace the root logger's appenders.
    LogWriter_setAppenderFile(fileName, appender.get());
}
