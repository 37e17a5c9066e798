#ifndef KETTLEWORKS_PLATFORM_SHELLFOLDER_H
#define KETTLEWORKS_PLATFORM_SHELLFOLDER_H

#include <cstdint>

// The shell's known-folder lookup, in the shape of the Windows call: owner
// window, folder id, access token, flags and a buffer of UTF-16 units.
// Windows asks the shell; other platforms follow the XDG base directories.
namespace platform {

constexpr int kFolderLocalAppData = 0x001C;   // per-user, not roaming
constexpr int kFolderCommonAppData = 0x0023;  // all users
constexpr int kFolderFlagCreate = 0x8000;     // create the folder when missing
constexpr std::uint32_t kFolderTypeDefault = 1;
constexpr int kFolderPathUnits = 260;          // the buffer, terminating NUL included

// Writes the folder's path, NUL-terminated, into path (kFolderPathUnits
// units) and returns a non-negative value; returns a negative value when the
// folder cannot be had, leaving path undefined.
std::int32_t shellGetFolderPath(void* ownerWindow, int folderId, void* accessToken,
                                std::uint32_t flags, char16_t* path);

}  // namespace platform

#endif
