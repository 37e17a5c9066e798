#ifndef KETTLEWORKS_TESTS_SANDBOX_H
#define KETTLEWORKS_TESTS_SANDBOX_H

// A test's own folders: a temporary root with HOME, XDG_DATA_HOME and
// XDG_CONFIG_DIRS pointed inside it and the current directory moved there,
// so that no test reads or writes the user's real folders.

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace testsupport {

namespace fs = boost::filesystem;

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& root() const { return root_; }
    const fs::path& dataHome() const { return dataHome_; }
    const fs::path& configDir() const { return configDir_; }
    const fs::path& workDir() const { return workDir_; }

    // Where the start-up looks for its configuration.
    fs::path allUsersConfigFile() const;
    fs::path currentDirConfigFile() const;
    // The per-user log folder.
    fs::path logFolder() const;
    // The capture appender's file (see captureAppender).
    fs::path recordsFile() const;

    // Writes a configuration whose body is wrapped in the log4j root element.
    void writeAllUsersConfig(const std::string& body) const;
    void writeCurrentDirConfig(const std::string& body) const;

    // Lines of the capture appender's file, "LEVEL|record text".
    std::vector<std::string> records() const;

private:
    fs::path previousDir_;
    fs::path root_;
    fs::path dataHome_;
    fs::path configDir_;
    fs::path workDir_;
};

// XML pieces for a configuration body.
std::string captureAppender(const fs::path& file, const std::string& name = "Capture",
                            const std::string& pattern = "%p|%m%n");
std::string classicRollingAppender(const std::string& name, const fs::path& file,
                                   const std::string& maxFileSize = "10MB", int maxBackupIndex = 2);
std::string rootLogger(const std::string& level, const std::vector<std::string>& appenderRefs);
std::string namedLogger(const std::string& name, const std::string& level,
                        const std::vector<std::string>& appenderRefs);

std::string configurationXml(const std::string& body);
void writeFile(const fs::path& file, const std::string& text);
std::vector<std::string> readLines(const fs::path& file);

// The text after "LEVEL|" of a captured record, and that after the record's
// file and line columns.
std::string recordText(const std::string& captured);
std::string messageOf(const std::string& captured);

// Whether a captured record is the start-up record.
bool isStartupRecord(const std::string& captured);

// How many of this process's open descriptors refer to file.
int openDescriptorsFor(const fs::path& file);

}  // namespace testsupport

#endif
