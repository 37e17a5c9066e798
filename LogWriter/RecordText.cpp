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

// Where the base name starts in path, which does not end in a separator.
std::size_t baseNameStart(std::string_view path)
{
    std::size_t pos = path.find_last_of("/\\");
    if (pos == std::string_view::npos && path.size() > 1)
        pos = path.find_last_of(':', path.size() - 2);
    if (pos == std::string_view::npos)
        return 0;
    // "//host": a bare network host is its own base name.
    if (pos == 1 && isSeparator(path[0]))
        return 0;
    return pos + 1;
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

// text, then blanks up to columns bytes.
void appendColumn(std::string& record, std::string_view text, std::size_t columns)
{
    record.append(text);
    if (text.size() < columns)
        record.append(columns - text.size(), ' ');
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

std::string LogWriter_formatMessage(const char* message, const char* file, const char* line)
{
    const std::string_view base = cutBaseName(file, kBaseNameBufferSize);
    const std::string_view lineText = orEmpty(line);
    const std::string_view messageText = orEmpty(message);

    std::string record;
    record.reserve(std::max(base.size(), kBaseNameColumns) + 1 + std::max(lineText.size(), kLineColumns) +
                   messageText.size());
    appendColumn(record, base, kBaseNameColumns);
    record += ' ';
    appendColumn(record, lineText, kLineColumns);
    record.append(messageText);
    return record;
}
