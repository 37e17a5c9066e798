/*
 * Gives each test its own folder tree and the tools to configure logging in it and read the
 * result. The constructor creates the root and redirects the environment and the current
 * directory, and the destructor goes back and removes the tree. A test joins the XML pieces into a
 * body, writes it to one of the configuration files, and later reads the captured lines, which the
 * record helpers split into level, columns and message. The environment and the current directory
 * belong to the whole process, so two sandboxes must not be in use at once.
 */
#include "Sandbox.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <dirent.h>
#include <unistd.h>

namespace testsupport {

namespace {

fs::path makeTemporaryRoot()
{
    const char* base = std::getenv("TMPDIR");
    // A relative or unset TMPDIR falls back to /tmp, because the root must stay valid after the
    // current directory changes.
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/kettleworks-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    // Resolves symbolic links, so paths built on the root compare equal to those the system
    // reports.
    return fs::canonical(fs::path(buffer.data()));
}

std::string appenderRefs(const std::vector<std::string>& refs)
{
    std::string xml;
    for (const std::string& ref : refs)
        xml += "<appender-ref ref=\"" + ref + "\"/>";
    return xml;
}

}  // namespace

// Members are initialised in declaration order: the old directory is saved before anything moves,
// and root_ exists before the paths built on it.
Sandbox::Sandbox()
    : previousDir_(fs::current_path()),
      root_(makeTemporaryRoot()),
      dataHome_(root_ / "data"),
      configDir_(root_ / "config"),
      workDir_(root_ / "work")
{
    // The data and config folders are only named here; writeFile creates the config folder when a
    // configuration is written.
    fs::create_directories(root_ / "home");
    fs::create_directories(workDir_);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", configDir_.c_str(), 1);
    fs::current_path(workDir_);
}

Sandbox::~Sandbox()
{
    // The overloads with an error code are used because a destructor must not throw.
    boost::system::error_code ignored;
    // Leaves the tree before it is removed, so the process is not left in a deleted directory.
    fs::current_path(previousDir_, ignored);
    // The variable only has to exist; even an empty value keeps the folders.
    if (std::getenv("KETTLEWORKS_KEEP_SANDBOX") == nullptr)
        fs::remove_all(root_, ignored);
}

fs::path Sandbox::allUsersConfigFile() const
{
    return configDir_ / "Marrowfinch/OrvaneHub/Orvane.log4cxx";
}

fs::path Sandbox::currentDirConfigFile() const
{
    return workDir_ / "Orvane.log4cxx";
}

fs::path Sandbox::logFolder() const
{
    return dataHome_ / "Marrowfinch/logs";
}

fs::path Sandbox::recordsFile() const
{
    return root_ / "records.log";
}

void Sandbox::writeAllUsersConfig(const std::string& body) const
{
    writeFile(allUsersConfigFile(), configurationXml(body));
}

void Sandbox::writeCurrentDirConfig(const std::string& body) const
{
    writeFile(currentDirConfigFile(), configurationXml(body));
}

std::vector<std::string> Sandbox::records() const
{
    return readLines(recordsFile());
}

// The arguments go into the XML unescaped, so they must not contain quotes, & or <. The default
// pattern produces the "LEVEL|text" lines that recordText and messageOf split.
std::string captureAppender(const fs::path& file, const std::string& name, const std::string& pattern)
{
    return "<appender name=\"" + name + "\" class=\"org.apache.log4j.FileAppender\">"
           "<param name=\"File\" value=\"" + file.string() + "\"/>"
           "<param name=\"Append\" value=\"true\"/>"
           "<layout class=\"org.apache.log4j.PatternLayout\">"
           "<param name=\"ConversionPattern\" value=\"" + pattern + "\"/></layout></appender>";
}

std::string classicRollingAppender(const std::string& name, const fs::path& file, const std::string& maxFileSize,
                                   int maxBackupIndex)
{
    return "<appender name=\"" + name + "\" class=\"org.apache.log4j.RollingFileAppender\">"
           "<param name=\"File\" value=\"" + file.string() + "\"/>"
           "<param name=\"MaxFileSize\" value=\"" + maxFileSize + "\"/>"
           "<param name=\"MaxBackupIndex\" value=\"" + std::to_string(maxBackupIndex) + "\"/>"
           "<layout class=\"org.apache.log4j.PatternLayout\">"
           "<param name=\"ConversionPattern\" value=\"%p|%m%n\"/></layout></appender>";
}

std::string rootLogger(const std::string& level, const std::vector<std::string>& refs)
{
    // Every name in refs has to match an appender defined in the same body.
    return "<root><priority value=\"" + level + "\"/>" + appenderRefs(refs) + "</root>";
}

std::string namedLogger(const std::string& name, const std::string& level, const std::vector<std::string>& refs)
{
    std::string xml = "<logger name=\"" + name + "\">";
    // With no level element the logger inherits its level from its parent.
    if (!level.empty())
        xml += "<level value=\"" + level + "\"/>";
    return xml + appenderRefs(refs) + "</logger>";
}

std::string configurationXml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\">\n" +
           body + "\n</log4j:configuration>\n";
}

void writeFile(const fs::path& file, const std::string& text)
{
    // A bare file name has an empty parent, which create_directories cannot make.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open also leaves the stream in a failed state, so this one test covers it as well.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> readLines(const fs::path& file)
{
    std::vector<std::string> lines;
    // A missing file gives an empty list and no error, so a test that logged nothing can still ask
    // for its records.
    std::ifstream in(file.string(), std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string recordText(const std::string& captured)
{
    const std::size_t bar = captured.find('|');
    // Splits at the first bar only, so "DEBUG|a|b" gives "a|b".
    return bar == std::string::npos ? captured : captured.substr(bar + 1);
}

std::string messageOf(const std::string& captured)
{
    const std::string text = recordText(captured);
    // The columns take 23 characters: in the start-up record, LogWriter.cpp has 13, six spaces
    // follow, and the line number is padded to 4. Text no longer than that has no message.
    return text.size() > 23 ? text.substr(23) : std::string();
}

bool isStartupRecord(const std::string& captured)
{
    // The line number is left open, so the match survives edits that move the logging call.
    static const std::regex startup(R"(INFO\|LogWriter\.cpp {6}[0-9]{1,4} *Log Writer started\.)");
    return std::regex_match(captured, startup);
}

int openDescriptorsFor(const fs::path& file)
{
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    // -1 sets a failed listing apart from a count of 0.
    if (fds == nullptr)
        return -1;
    // Unlike canonical, this also accepts a file that does not exist.
    const std::string wanted = fs::weakly_canonical(file).string();
    while (const dirent* entry = ::readdir(fds)) {
        const fs::path link = fs::path("/proc/self/fd") / entry->d_name;
        boost::system::error_code error;
        const fs::path target = fs::read_symlink(link, error);
        // Entries such as "." and ".." are not links, so reading them sets the error and they are
        // passed over.
        if (!error && target.string() == wanted)
            ++count;
    }
    ::closedir(fds);
    return count;
}

}  // namespace testsupport
