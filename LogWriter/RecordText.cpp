#include "LogWriterInternal.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

constexpr std::size_t kBaseNameBufferSize = 256;
constexpr int kBaseNameColumns = 18;
constexpr int kLineColumns = 4;

const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the separator run that ends the path at its last unit belongs to the
// path's root: "/" alone, "C:/", or "//host/".
bool trailingSeparatorsAreRoot(const std::string& path)
{
    std::size_t first = path.size() - 1;
    while (first > 0 && isSeparator(path[first - 1]))
        --first;
    if (first == 0)
        return true;
    if (first == 2 && isDriveLetter(path[0]) && path[1] == ':')
        return true;
    if (first < 3 || !isSeparator(path[0]) || !isSeparator(path[1]))
        return false;
    const std::size_t next = path.find_first_of("/\\", 2);
    return next == first;
}

// Where the base name starts in path, which does not end in a separator.
std::size_t baseNameStart(const std::string& path)
{
    std::size_t pos = path.find_last_of("/\\");
    if (pos == std::string::npos && path.size() > 1)
        pos = path.find_last_of(':', path.size() - 2);
    if (pos == std::string::npos)
        return 0;
    // "//host": a bare network host is its own base name.
    if (pos == 1 && isSeparator(path[0]))
        return 0;
    return pos + 1;
}

std::string baseName(const std::string& path)
{
    if (path.size() == 2 && isSeparator(path[0]) && isSeparator(path[1]))
        return path;
    if (!path.empty() && isSeparator(path.back()))
        return trailingSeparatorsAreRoot(path) ? path.substr(path.size() - 1) : ".";
    return path.substr(baseNameStart(path));
}

}  // namespace

void LogWriter_baseFileName(const char* file, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::string name = baseName(orEmpty(file));
    const std::size_t length = std::min(name.size(), size - 1);
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
}

std::string LogWriter_formatMessage(const char* message, const char* file, const char* line)
{
    char base[kBaseNameBufferSize];
    LogWriter_baseFileName(file, base, sizeof base);

    std::ostringstream text;
    text << std::left << std::setfill(' ');
    text << std::setw(kBaseNameColumns) << base << ' ';
    text << std::setw(kLineColumns) << orEmpty(line);
    text << orEmpty(message);
    return text.str();
}
