/*
 * Answers the known-folder lookup from environment variables: XDG_DATA_HOME or HOME for the
 * per-user folder, XDG_CONFIG_DIRS for the all-users one. The chosen path is held as bytes,
 * checked and converted to UTF-16 in a local buffer, created on disk if the caller asked for that,
 * and only then copied out. Any failure on the way returns a negative code before the caller's
 * buffer is touched. The owner window, access token and flags play no part here.
 */
#include "ShellFolder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {
namespace {

// Failure codes in the shell's style: negative 32-bit values.
constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t kNotFound = static_cast<std::int32_t>(0x80070002u);
constexpr std::int32_t kCannotCreate = static_cast<std::int32_t>(0x80070052u);
constexpr std::int32_t kTooLong = static_cast<std::int32_t>(0x800700CEu);
constexpr std::int32_t kNotUnicode = static_cast<std::int32_t>(0x80070459u);
constexpr std::int32_t kOk = 0;

bool isAbsolute(const char* text)
{
    return text != nullptr && text[0] == '/';
}

// An unset, empty or relative XDG_DATA_HOME is passed over and HOME is tried by the same test.
// With HOME=/home/u the answer is /home/u/.local/share. An empty optional means neither variable
// was usable, which the caller reports as kNotFound.
std::optional<std::string> perUserDataFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(dataHome))
        return std::string(dataHome);
    const char* home = std::getenv("HOME");
    if (isAbsolute(home))
        return std::string(home) + "/.local/share";
    return std::nullopt;
}

// Returns the first absolute entry of the colon-separated list and ignores the rest, so this
// lookup cannot fail: with no usable entry it falls back to /etc/xdg.
std::string allUsersConfigFolder()
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    if (dirs != nullptr) {
        std::string list(dirs);
        std::size_t start = 0;
        // For "rel:/opt/xdg" (12 characters) the first pass takes "rel" and sets start to 4; the
        // second finds no colon, sets end to 12 and returns "/opt/xdg". Were that entry relative
        // too, start would become 13 and end the loop.
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            std::string entry = list.substr(start, end - start);
            if (isAbsolute(entry.c_str()))
                return entry;
            start = end + 1;
        }
    }
    return "/etc/xdg";
}

// Decodes strict UTF-8 into at most capacity units plus a NUL. False for text
// that is not UTF-8 or does not fit.
bool decodeUtf8(const std::string& text, char16_t* out, std::size_t capacity, std::int32_t& failure)
{
    std::size_t used = 0;
    auto put = [&](char16_t unit) {
        // One unit stays reserved for the NUL, so a capacity of 260 admits 259 units of text.
        if (used + 1 >= capacity)
            return false;
        out[used++] = unit;
        return true;
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t point = 0;
        // The smallest code point that needs a sequence of this length. It exposes overlong forms:
        // bytes C0 AF decode to 0x2F, which is below 0x80 and so refused.
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
            least = 0x10000;
        } else {
            failure = kNotUnicode;
            return false;
        }
        // Must come before the loop below, which reads the continuation bytes without a bounds
        // check of its own.
        if (i + length > text.size()) {
            failure = kNotUnicode;
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                failure = kNotUnicode;
                return false;
            }
            // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) |
            // 0x29 = 0xE9.
            point = (point << 6) | (next & 0x3F);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            failure = kNotUnicode;
            return false;
        }
        bool fits = true;
        if (point >= 0x10000) {
            // Splits the point into a surrogate pair: U+1F600 has offset 0xF600, giving 0xD83D and
            // 0xDE00. If only the first half fits, the buffer keeps it, but the false result tells
            // the caller to discard the buffer.
            const char32_t offset = point - 0x10000;
            fits = put(static_cast<char16_t>(0xD800 + (offset >> 10))) &&
                   put(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            fits = put(static_cast<char16_t>(point));
        }
        if (!fits) {
            failure = kTooLong;
            return false;
        }
        i += length;
    }
    out[used] = u'\0';
    return true;
}

}  // namespace

std::int32_t shellGetFolderPath(void* /*ownerWindow*/, int folderId, void* /*accessToken*/,
                                std::uint32_t /*flags*/, char16_t* path)
{
    if (path == nullptr)
        return kInvalidArgument;

    std::string folder;
    // The create flag travels in the same integer as the folder id, so it is masked off first:
    // 0x801C selects the case for 0x001C.
    switch (folderId & ~kFolderFlagCreate) {
    case kFolderLocalAppData: {
        std::optional<std::string> found = perUserDataFolder();
        if (!found)
            return kNotFound;
        folder = *found;
        break;
    }
    case kFolderCommonAppData:
        folder = allUsersConfigFolder();
        break;
    default:
        return kInvalidArgument;
    }

    std::int32_t failure = kOk;
    char16_t answer[kFolderPathUnits];
    if (!decodeUtf8(folder, answer, kFolderPathUnits, failure))
        return failure;

    // Runs after the conversion, so a path that is too long or not UTF-8 leaves no new folder
    // behind. A folder that already exists is not an error.
    if ((folderId & kFolderFlagCreate) != 0) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !std::filesystem::is_directory(folder, error))
            return kCannotCreate;
    }

    std::char_traits<char16_t>::copy(path, answer, std::char_traits<char16_t>::length(answer) + 1);
    return kOk;
}

}  // namespace platform
