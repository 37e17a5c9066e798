#include "LogWriter.h"
#include "LogWriterInternal.h"
#include "ShellFolder.h"

#include <boost/filesystem/operations.hpp>

#include <log4cxx/helpers/pool.h>
#include <log4cxx/helpers/transcoder.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/private/appenderskeleton_priv.h>
#include <log4cxx/rolling/fixedwindowrollingpolicy.h>
#include <log4cxx/rolling/rollingfileappender.h>
#include <log4cxx/rolling/sizebasedtriggeringpolicy.h>
#include <log4cxx/spi/loggerrepository.h>

#include <memory>
#include <mutex>
#include <optional>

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

// log4cxx 1.0 keeps an appender's lock, the recursive mutex that each of its
// records, rollovers and file changes holds, in state that only classes
// derived from AppenderSkeleton may name. This one is never made: it only
// names the lock, which log4cxx offers no other way to take.
struct AppenderLock : log4cxx::AppenderSkeleton {
    static std::recursive_mutex& of(log4cxx::AppenderSkeleton& appender)
    {
        return (appender.*&AppenderLock::m_priv)->mutex;
    }
};

// The classic size-based rolling file appender: what MaxFileSize and
// MaxBackupIndex, or no policies at all, make of log4cxx 1.0's single rolling
// class. A fixed window of another pattern (an archive folder, compression)
// is the newer kind, which keeps its file. Its window, or null for any other
// appender; read under the appender's lock.
const FixedWindowRollingPolicy* classicWindow(const RollingFileAppender& appender)
{
    const auto* window = dynamic_cast<const FixedWindowRollingPolicy*>(appender.getRollingPolicy().get());
    const bool sizeBased = dynamic_cast<const SizeBasedTriggeringPolicy*>(appender.getTriggeringPolicy().get()) != nullptr;
    const bool besideItsFile =
        window != nullptr && window->getFileNamePattern() == appender.getFile() + LOG4CXX_STR(".%i");
    return sizeBased && besideItsFile ? window : nullptr;
}

// The per-user log folder with fileName behind it, or nothing when the
// per-user folder is not a directory.
std::optional<log4cxx::LogString> placedFileName(const char* fileName)
{
    std::string folder;
    if (LogWriter_getLocalAppDataFolder(folder) != 0)
        return std::nullopt;
    const boost::filesystem::path folderPath(folder);
    if (!boost::filesystem::is_directory(boost::filesystem::status(folderPath)))
        return std::nullopt;

    boost::filesystem::path filePath = folderPath;
    filePath /= LogWriter_logSubfolder();
    filePath /= boost::filesystem::path(fileName);

    log4cxx::LogString logFileName;
    log4cxx::helpers::Transcoder::decode(filePath.string(), logFileName);
    return logFileName;
}

// Re-activation keeps the rolling policy's file-name pattern, which names the
// old file; a fresh window for the new name keeps the backups beside it. It is
// activated here, before the appender can roll over with it.
std::shared_ptr<FixedWindowRollingPolicy> windowFor(const log4cxx::LogString& fileName,
                                                    const FixedWindowRollingPolicy& old, log4cxx::helpers::Pool& pool)
{
    auto window = std::make_shared<FixedWindowRollingPolicy>();
    window->setFileNamePattern(fileName + LOG4CXX_STR(".%i"));
    window->setMinIndex(old.getMinIndex());
    window->setMaxIndex(old.getMaxIndex());
    window->activateOptions(pool);
    return window;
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
    auto* rolling = dynamic_cast<RollingFileAppender*>(appender);
    if (rolling == nullptr || fileName == nullptr)
        return;

    // The appender's own lock orders the whole redirection against its
    // records and rollovers, whoever writes them, and against other
    // redirections: none sees the new window before it is active, nor the old
    // one once it is gone.
    const std::lock_guard<std::recursive_mutex> appenderLock(AppenderLock::of(*rolling));
    const FixedWindowRollingPolicy* old = classicWindow(*rolling);
    if (old == nullptr)
        return;
    const std::optional<log4cxx::LogString> logFileName = placedFileName(fileName);
    if (!logFileName)
        return;

    log4cxx::helpers::Pool pool;
    rolling->setRollingPolicy(windowFor(*logFileName, *old, pool));
    rolling->setFile(*logFileName);
    rolling->activateOptions(pool);
}

void LogWriter_setLogFilename(const char* fileName)
{
    // At exit log4cxx's repository may be gone already.
    if (LogWriter_loggersTornDown())
        return;
    // The repository's root logger, not LogManager's: that one would run
    // log4cxx's own search for a default configuration before the start-up.
    const log4cxx::AppenderPtr appender =
        log4cxx::LogManager::getLoggerRepository()->getRootLogger()->getAppender(LOG4CXX_STR("RollingFileAppender"));
    // The counted reference keeps the appender alive while a start-up on
    // another thread may replace the root logger's appenders.
    LogWriter_setAppenderFile(fileName, appender.get());
}
