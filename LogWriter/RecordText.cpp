#include "LogWriterInternal.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The base name is cut to what a 256-byte buffer with its NUL holds.
constexpr std::size_t kBaseNameBufferSize = 256;
constexpr std::size_t kBaseNameColumns = 18;
constexpr std::size_t kLineColumns = 4;

// Never a null view, so that copying from it is always defined.
std::string_view orEmpty(const char* text)
{
    return std::string_view(text != nullptr ? text : "");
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
bool trailingSeparatorsAreRoot(std::string_view path)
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

// Where the base name starts in path, which does not end in a separator: one
// pass back from the end.
std::size_t baseNameStart(std::string_view path)
{
    std::size_t pos = path.size();
    while (pos > 0 && !isSeparator(path[pos - 1]))
        --pos;
    if (pos == 0) {
        // No separator: a drive's colon before the last unit ends the root.
        const std::size_t colon = path.size() > 1 ? path.find_last_of(':', path.size() - 2) : std::string_view::npos;
        return colon == std::string_view::npos ? 0 : colon + 1;
    }
    // "//host": a bare network host is its own base name.
    if (pos == 2 && isSeparator(path[0]))
        return 0;
    return pos;
}

// A view into path, or into a literal; nothing is copied, as every enabled
// record works this out.
std::string_view baseName(std::string_view path)
{
    if (path.size() == 2 && isSeparator(path[0]) && isSeparator(path[1]))
        return path;
    if (!path.empty() && isSeparator(path.back()))
        return trailingSeparatorsAreRoot(path) ? path.substr(path.size() - 1) : std::string_view(".");
    return path.substr(baseNameStart(path));
}

std::string_view cutBaseName(const char* file, std::size_t size)
{
    const std::string_view name = baseName(orEmpty(file));
    return name.substr(0, std::min(name.size(), size - 1));
}

}  // namespace

void LogWriter_baseFileName(const char* file, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::string_view name = cutBaseName(file, size);
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
}

void LogWriter_appendRecordText(std::string& record, const char* message, const char* file, const char* line)
{
    const std::string_view base = cutBaseName(file, kBaseNameBufferSize);
    const std::string_view lineText = orEmpty(line);
    const std::string_view messageText = orEmpty(message);

    // Laid out in blanks at once, then each part copied into its place.
    const std::size_t start = record.size();
    const std::size_t lineStart = start + std::max(base.size(), kBaseNameColumns) + 1;
    const std::size_t messageStart = lineStart + std::max(lineText.size(), kLineColumns);
    record.resize(messageStart + messageText.size(), ' ');
    base.copy(&record[start], base.size());
    lineText.copy(&record[lineStart], lineText.size());
    messageText.copy(&record[messageStart], messageText.size());
}

std::string LogWriter_formatMessage(const char* message, const char* file, const char* line)
{
    std::string record;
    LogWriter_appendRecordText(record, message, file, line);
    return record;
}
