/*
 * Builds a throwaway directory tree holding a generated log4cxx XML configuration, and points
 * HOME, the XDG variables and the current directory into it. The constructor sets the two
 * file-scope paths first, because the configuration text embeds them. The free functions below
 * read those same paths, so they are of use only once a BenchFolders object has been constructed.
 */
#include "BenchFolders.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace bench {

namespace fs = std::filesystem;

namespace {

fs::path recordsPath;
fs::path bufferedRecordsPath;

// TMPDIR counts only when it is an absolute path; unset, empty or relative values fall back to
// /tmp.
fs::path makeTemporaryRoot()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/kettleworks-bench-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    // An absolute path stays valid after the constructor changes the current directory.
    return fs::canonical(fs::path(buffer.data()));
}

std::string fileAppender(const std::string& name, const fs::path& file, bool bufferedIO)
{
    return "<appender name=\"" + name + "\" class=\"org.apache.log4j.FileAppender\">"
           "<param name=\"File\" value=\"" + file.string() + "\"/>"
           "<param name=\"Append\" value=\"true\"/>" +
           (bufferedIO ? "<param name=\"BufferedIO\" value=\"true\"/>" : "") +
           "<layout class=\"org.apache.log4j.PatternLayout\">"
           "<param name=\"ConversionPattern\" value=\"%p|%m%n\"/></layout></appender>\n";
}

// The facade's logger at INFO, writing only through its own appender.
std::string configuration()
{
    // The root refers to the Records appender as well, so additivity="false" on the facade's
    // logger keeps each of its records from being written twice. The holder logger is OFF and only
    // keeps its appender reachable by name.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                       "<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\">\n") +
           fileAppender(kRecordsAppender, recordsPath, false) +
           fileAppender(kBufferedRecordsAppender, bufferedRecordsPath, true) +
           "<logger name=\"com.marrowfinch.utility.logwriter\" additivity=\"false\"><level value=\"INFO\"/>"
           "<appender-ref ref=\"" + kRecordsAppender + "\"/></logger>\n"
           "<logger name=\"" + kBufferedHolderLogger + "\" additivity=\"false\"><level value=\"OFF\"/>"
           "<appender-ref ref=\"" + kBufferedRecordsAppender + "\"/></logger>\n"
           "<root><priority value=\"INFO\"/><appender-ref ref=\"" + kRecordsAppender + "\"/></root>\n"
           "</log4j:configuration>\n";
}

}  // namespace

BenchFolders::BenchFolders() : previousDir_(fs::current_path()), root_(makeTemporaryRoot())
{
    recordsPath = root_ / "records.log";
    bufferedRecordsPath = root_ / "buffered-records.log";
    const fs::path configDir = root_ / "config";
    const fs::path configFile = configDir / "Marrowfinch/OrvaneHub/Orvane.log4cxx";
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "work");
    fs::create_directories(configFile.parent_path());
    // The temporary stream closes at the end of this statement, so the whole configuration is on
    // disk before anything reads it.
    std::ofstream(configFile, std::ios::binary | std::ios::trunc) << configuration();
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", configDir.c_str(), 1);
    fs::current_path(root_ / "work");
}

BenchFolders::~BenchFolders()
{
    // The error_code overloads report failures without throwing filesystem errors out of the
    // destructor. The process leaves the tree before it is deleted.
    std::error_code ignored;
    fs::current_path(previousDir_, ignored);
    fs::remove_all(root_, ignored);
}

const fs::path& recordsFile()
{
    return recordsPath;
}

const fs::path& bufferedRecordsFile()
{
    return bufferedRecordsPath;
}

void truncateRecords()
{
    std::error_code ignored;
    fs::resize_file(recordsPath, 0, ignored);
    fs::resize_file(bufferedRecordsPath, 0, ignored);
}

}  // namespace bench
