// reverto.exe: puts the user's saved wallpaper back, without the app. A Windows-subsystem
// program: no window, no console, no arguments read; UTF-16 lines on the two streams for a
// caller that captures them. Exit 0 restored, 1 nothing found, 2 found but not applied.
#include "reverto/win32/win32host.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    reverto::useUtf16Streams();
    reverto::Win32RestoreHost host;
    return reverto::restoreWallpaper(host);
}
