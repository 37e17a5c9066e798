// The record text and the base-name rule on arbitrary file, line and message
// texts.
//
// Input: file, line and message, split at the input's first two NUL bytes; the
// message ends at a third one. A part that the input does not reach is passed
// as a null pointer, which both functions take as an empty text.

#include "LogWriterInternal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr std::size_t kBufferSizes[] = {1, 2, 17, 256};
constexpr std::size_t kFileColumns = 18;
constexpr std::size_t kLineColumns = 4;

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "RecordTextFuzzer: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

// A NUL-terminated copy in a heap block of its exact size, so that reading
// past the NUL is caught; null for an absent part.
class Text {
public:
    explicit Text(const std::optional<std::string>& text)
    {
        if (!text)
            return;
        bytes_.reset(new char[text->size() + 1]);
        std::memcpy(bytes_.get(), text->c_str(), text->size() + 1);
    }

    const char* get() const { return bytes_.get(); }

private:
    std::unique_ptr<char[]> bytes_;
};

std::optional<std::string> nextPart(const std::uint8_t*& data, const std::uint8_t* end, bool& more)
{
    if (!more)
        return std::nullopt;
    const std::uint8_t* nul = std::find(data, end, 0);
    std::string part(data, nul);
    more = nul != end;
    data = more ? nul + 1 : end;
    return part;
}

bool allBlank(const std::string& text, std::size_t begin, std::size_t end)
{
    return std::all_of(text.begin() + begin, text.begin() + end, [](char c) { return c == ' '; });
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The base name written into an exact-size heap buffer.
std::string baseNameIn(const Text& file, std::size_t size)
{
    const std::unique_ptr<char[]> buffer(new char[size]);
    LogWriter_baseFileName(file.get(), buffer.get(), size);
    require(std::memchr(buffer.get(), '\0', size) != nullptr, "base name without a NUL in its buffer");
    return std::string(buffer.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* const end = data + size;
    bool more = true;
    const std::optional<std::string> file = nextPart(data, end, more);
    const std::optional<std::string> line = nextPart(data, end, more);
    const std::optional<std::string> message = nextPart(data, end, more);
    const std::string fileText = file.value_or("");
    const std::string lineText = line.value_or("");
    const std::string messageText = message.value_or("");

    const Text fileCopy(file);
    const Text lineCopy(line);
    const Text messageCopy(message);

    // The record uses the 256-byte buffer; shorter ones cut the same name.
    const std::string base = baseNameIn(fileCopy, 256);
    for (const std::size_t bufferSize : kBufferSizes)
        require(baseNameIn(fileCopy, bufferSize) == base.substr(0, bufferSize - 1),
                "base name is not the start of the 256-byte one, cut to its buffer");
    require(base.empty() == fileText.empty(), "base name empty for a non-empty file, or the other way round");
    // Only a trailing separator outside the root gives a name not taken from the file.
    if (base.size() < 255 && base != ".")
        require(endsWith(fileText, base), "base name is not the end of the file");

    const std::string text = LogWriter_formatMessage(messageCopy.get(), fileCopy.get(), lineCopy.get());
    const std::size_t fileWidth = std::max(kFileColumns, base.size());
    const std::size_t lineStart = fileWidth + 1;
    const std::size_t messageStart = lineStart + std::max(kLineColumns, lineText.size());
    require(text.size() >= kFileColumns + 1 + kLineColumns + messageText.size(), "record text columns too narrow");
    require(text.size() == messageStart + messageText.size(), "record text of the wrong length");
    require(text.compare(0, base.size(), base) == 0, "record text does not start with the base name");
    require(allBlank(text, base.size(), lineStart), "base name column not filled with blanks");
    require(text.compare(lineStart, lineText.size(), lineText) == 0, "line not after the base name column");
    require(allBlank(text, lineStart + lineText.size(), messageStart), "line column not filled with blanks");
    require(endsWith(text, messageText), "record text does not end with the message");
    return 0;
}
