// The main log file redirected again and again while other threads write
// records through the same rolling appender, both through the facade and
// through log4cxx directly, as a host may. Every record must stay whole, the
// process must live, and backups must roll only beside the names used.

#include "LogWriter.h"
#include "Sandbox.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <log4cxx/logger.h>

#include <atomic>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

struct LoadCase {
    const char* label;
    int redirectingThreads;
    int loggingThreads;  // even ones log through the facade, odd ones through log4cxx
    const char* maxFileSize;
    int redirectionsEach;
    int recordsEach;
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.label;
}

constexpr int kMaxBackupIndex = 2;
constexpr int kNamesPerRedirector = 4;

std::string redirectedName(int redirector, int round)
{
    return "r" + std::to_string(redirector) + "-" + std::to_string(round % kNamesPerRedirector) + ".log";
}

std::string recordMessage(int thread, int sequence)
{
    return "t" + std::to_string(thread) + " n" + std::to_string(sequence) + " " + std::string(90, 'x');
}

bool facadeThread(int thread)
{
    return thread % 2 == 0;
}

class RedirectionLoad : public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override
    {
        sandbox.writeAllUsersConfig(classicRollingAppender("RollingFileAppender", sandbox.root() / "configured.log",
                                                           GetParam().maxFileSize, kMaxBackupIndex) +
                                    rootLogger("ALL", {"RollingFileAppender"}));
        LogWriter_info("started", "Worker.cpp", "7");
    }

    // Redirectors go on until every logging thread is done, so that their
    // redirections meet the records and rollovers all along.
    void runLoad()
    {
        const LoadCase& load = GetParam();
        const log4cxx::LoggerPtr hostLogger = log4cxx::Logger::getLogger("host.code");
        std::atomic<int> logging{load.loggingThreads};
        onThreads(load.redirectingThreads + load.loggingThreads, [&](int t) {
            if (t < load.redirectingThreads) {
                for (int i = 0; i < load.redirectionsEach || logging.load() > 0; ++i)
                    LogWriter_setLogFilename(redirectedName(t, i).c_str());
                return;
            }
            const int logger = t - load.redirectingThreads;
            for (int i = 0; i < load.recordsEach; ++i) {
                const std::string message = recordMessage(logger, i);
                if (facadeThread(logger))
                    LogWriter_info(message.c_str(), "Worker.cpp", "7");
                else
                    LOG4CXX_INFO(hostLogger, message);
            }
            --logging;
        });
    }

    // Log files and backups, wherever they are in the sandbox.
    std::vector<fs::path> logFiles() const
    {
        const std::regex logFile(R"(.*\.log(\.[0-9]+)?)");
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sandbox.root())) {
            if (fs::is_regular_file(entry.status()) && std::regex_match(entry.path().filename().string(), logFile))
                files.push_back(entry.path());
        }
        return files;
    }

    // The names a main log file may have had: the configured one, the placed
    // one and every redirected one.
    std::set<fs::path> namesUsed() const
    {
        std::set<fs::path> names = {sandbox.root() / "configured.log", sandbox.logFolder() / "Orvane.log"};
        for (int r = 0; r < GetParam().redirectingThreads; ++r)
            for (int k = 0; k < kNamesPerRedirector; ++k)
                names.insert(sandbox.logFolder() / redirectedName(r, k));
        return names;
    }

    Sandbox sandbox;
};

TEST_P(RedirectionLoad, RecordsStayWholeAndBackupsRollBesideTheNamesUsed)
{
    runLoad();
    const LoadCase& load = GetParam();

    const std::set<fs::path> names = namesUsed();
    const std::regex backup(R"((.*)\.([0-9]+))");
    // A load record, with the facade's columns when a facade thread wrote it.
    const std::regex loadRecord(R"(INFO\|(Worker\.cpp {9}7   )?t([0-9]+) n([0-9]+) x{90})");
    const std::regex setUpRecord(R"(INFO\|(Worker\.cpp {9}7   started|LogWriter\.cpp {6}[0-9]+ *Log Writer started\.))");

    std::map<std::pair<int, int>, int> seen;  // (thread, sequence) -> times
    int backups = 0;
    for (const fs::path& file : logFiles()) {
        std::smatch parts;
        const std::string path = file.string();
        if (std::regex_match(path, parts, backup)) {
            ++backups;
            EXPECT_EQ(names.count(fs::path(parts[1].str())), 1u) << "a backup beside no name used: " << path;
            const int index = std::stoi(parts[2].str());
            EXPECT_GE(index, 1) << path;
            EXPECT_LE(index, kMaxBackupIndex) << path;
        } else {
            EXPECT_EQ(names.count(file), 1u) << "a log file of no name used: " << path;
        }
        for (const std::string& line : readLines(file)) {
            std::smatch record;
            if (std::regex_match(line, record, loadRecord)) {
                const int thread = std::stoi(record[2].str());
                EXPECT_EQ(record[1].matched, facadeThread(thread)) << line;
                ++seen[{thread, std::stoi(record[3].str())}];
            } else if (!std::regex_match(line, setUpRecord)) {
                ADD_FAILURE() << "not a whole record in " << path << ": " << line;
            }
        }
    }

    for (const auto& [record, times] : seen)
        EXPECT_EQ(times, 1) << "thread " << record.first << " record " << record.second;
    if (std::string(load.maxFileSize) == "10MB") {
        // Without rollovers no backup is purged, so every record is somewhere.
        EXPECT_EQ(backups, 0);
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(load.loggingThreads * load.recordsEach));
    } else if (load.loggingThreads > 0) {
        EXPECT_GT(backups, 0) << "the load rolled over";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RedirectionLoad, ::testing::Values(
    LoadCase{"OneRedirectingFourLogging1KB", 1, 4, "1KB", 300, 3000},
    LoadCase{"TwoRedirectingFourLogging10MB", 2, 4, "10MB", 200, 2000},
    LoadCase{"TwoRedirecting10MB", 2, 0, "10MB", 300, 0},
    LoadCase{"OneRedirecting1KB", 1, 0, "1KB", 300, 0}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

}  // namespace
