// The library's entry point on Windows: the runtime has constructed the
// library's globals before the process attaches, so there is nothing to do.

#include <windows.h>

BOOL APIENTRY DllMain(HMODULE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/)
{
    return TRUE;
}
