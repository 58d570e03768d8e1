// Makes Wine start its desktop process, tells the caller it is up by creating the
// file named on the command line, then waits until wineserver is stopped.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    GetDesktopWindow();
    if (commandLine && *commandLine) {
        HANDLE marker = CreateFileA(commandLine, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    }
    Sleep(INFINITE);
    return 0;
}
