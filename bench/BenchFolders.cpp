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

fs::path makeTemporaryRoot()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/kettleworks-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    return fs::canonical(fs::path(buffer.data()));
}

// The facade's logger at INFO; the records of every logger reach the file.
std::string configuration(const fs::path& records)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\">\n"
           "<appender name=\"Records\" class=\"org.apache.log4j.FileAppender\">"
           "<param name=\"File\" value=\"" + records.string() + "\"/>"
           "<param name=\"Append\" value=\"true\"/>"
           "<layout class=\"org.apache.log4j.PatternLayout\">"
           "<param name=\"ConversionPattern\" value=\"%p|%m%n\"/></layout></appender>\n"
           "<logger name=\"com.marrowfinch.utility.logwriter\"><level value=\"INFO\"/></logger>\n"
           "<root><priority value=\"INFO\"/><appender-ref ref=\"Records\"/></root>\n"
           "</log4j:configuration>\n";
}

}  // namespace

BenchFolders::BenchFolders()
    : previousDir_(fs::current_path()), root_(makeTemporaryRoot()), recordsFile_(root_ / "records.log")
{
    const fs::path configDir = root_ / "config";
    const fs::path configFile = configDir / "Marrowfinch/OrvaneHub/Orvane.log4cxx";
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "work");
    fs::create_directories(configFile.parent_path());
    std::ofstream(configFile, std::ios::binary | std::ios::trunc) << configuration(recordsFile_);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", configDir.c_str(), 1);
    fs::current_path(root_ / "work");
    recordsPath = recordsFile_;
}

BenchFolders::~BenchFolders()
{
    std::error_code ignored;
    fs::current_path(previousDir_, ignored);
    fs::remove_all(root_, ignored);
}

void truncateRecords()
{
    std::error_code ignored;
    fs::resize_file(recordsPath, 0, ignored);
}

}  // namespace bench
