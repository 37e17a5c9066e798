/*
 * Passes the lookup straight to SHGetFolderPathW, whose HRESULT is negative on failure, as the
 * header promises; the assertion below justifies the buffer cast.
 */
#include "ShellFolder.h"

#include <windows.h>
#include <shlobj.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 buffers are shared with the shell");

std::int32_t platform::shellGetFolderPath(void* ownerWindow, int folderId, void* accessToken,
                                          std::uint32_t flags, char16_t* path)
{
    return SHGetFolderPathW(static_cast<HWND>(ownerWindow), folderId, static_cast<HANDLE>(accessToken),
                            flags, reinterpret_cast<wchar_t*>(path));
}
