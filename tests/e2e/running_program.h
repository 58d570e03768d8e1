// The real zorvane.exe, copied into a test folder and started there, observed from
// outside as a user would: its top-level windows, captions, boxes and exit code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "ui/tray_icon.h"

namespace e2e {

// Every wait of the end-to-end tests gives up after this long.
inline constexpr DWORD kWaitTimeoutMs = 10000;

// The message the shell sends the program's tray icon window for a mouse action,
// and the id the program registers its one icon under.
inline constexpr UINT kTrayCallback = ui::TrayIcon::kCallbackMessage;
inline constexpr UINT kTrayIconId = ui::TrayIcon::kIconId;

// Whether a start copies the program into its folder first, or starts the copy an
// earlier start left there (which may still be running, so it cannot be replaced).
enum class ProgramCopy { Fresh, Existing };

class RunningProgram {
public:
    // Copies the program (bin\zorvane.exe beside the tests' folder) into `folder` and starts
    // it from there, with another current directory, as a shortcut would. A show
    // command other than -1 is what the launcher asks for (maximized, minimized).
    explicit RunningProgram(const std::string& folder, int showCommand = -1, ProgramCopy copy = ProgramCopy::Fresh);
    // A program still running is killed, so a failing test never leaves one behind.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    DWORD ProcessId() const { return processId_; }
    bool Running() const;

    // Top-level windows of the process of the given class, in z-order.
    std::vector<HWND> Windows(const wchar_t* className, bool visibleOnly) const;
    // The program's utility windows that own a notification icon.
    std::vector<HWND> TrayIconWindows() const;

    // Polls `done` until it returns true, the process ends or the timeout passes.
    template <class F>
    bool WaitUntil(F&& done, DWORD timeoutMs = kWaitTimeoutMs) const {
        DWORD start = GetTickCount();
        for (;;) {
            if (done()) return true;
            if (!Running() || GetTickCount() - start > timeoutMs) return done();
            Sleep(20);
        }
    }

    // The shown main window, or null when none is shown within the timeout.
    HWND WaitForMainWindow() const;
    // The open popup menu (a #32768 window), or null when none opens within the timeout.
    HWND WaitForPopupMenu() const;
    // The error box (a dialog captioned "Zorvane"), or null.
    HWND WaitForErrorBox() const;
    // Open error boxes right now.
    std::vector<HWND> ErrorBoxes() const;

    // Waits for the process to end; false when it does not within the timeout.
    bool WaitForExit(DWORD* exitCode, DWORD timeoutMs = kWaitTimeoutMs);
    void Kill();

private:
    base::KernelObject process_;
    DWORD processId_ = 0;
};

// The tray menu's items, in their order: the position is the number of Down presses
// that reach the item from nothing selected (the separator is passed over).
enum class TrayMenuItem { Next = 1, Previous, Pause, OpenFolder, Exclude, Settings, Exit };

// Opens the tray menu through the icon and chooses the item; fails the test when the
// program has not exactly one icon, no menu opens or the menu stays open.
void ChooseFromTrayMenu(const RunningProgram& program, TrayMenuItem item);

// True when the window owns the program's notification icon: the shell accepts a
// change that changes nothing only for an icon it holds.
bool OwnsTrayIcon(HWND window);

std::wstring WindowText(HWND window);
// The text a control of another process shows (an edit keeps its own, which the
// system's copy of the window text does not follow).
std::wstring ControlText(HWND control);
// A child window (at any depth) showing this text, or null.
HWND ChildWithText(HWND parent, const std::wstring& text);
// Whether a check box of another process is checked.
bool Checked(HWND box);
std::wstring ClassOf(HWND window);
// The message of a message box: its text control (id 0xFFFF), else the longest
// static text inside it.
std::wstring MessageBoxText(HWND box);
RECT WindowRect(HWND window);
SIZE ClientSize(HWND window);
// What a message box shows besides its text: its visible push buttons and whether
// a visible icon stands beside the text.
struct BoxControls {
    int buttons = 0;
    bool icon = false;
};
BoxControls ControlsOf(HWND box);
// Which of the system's message-box icons a box shows, told by its pixels on screen:
// the icon control's rectangle against each system icon drawn there over the
// dialog's face colour. None when the box has no icon control, Other when the
// pixels are none of the four.
enum class BoxIcon { None, Error, Warning, Information, Question, Other };
BoxIcon IconOf(HWND box);
const char* NameOf(BoxIcon icon);
// Presses the box's OK button.
void DismissBox(HWND box);
// Closes the main window as its close button does and waits for a clean end (exit
// code 0); a failure is a fatal one of the calling test.
void CloseAndExpectCleanExit(RunningProgram& program, HWND mainWindow);

// Program text (UTF-8, as the sources spell it) as the window functions
// return it.
std::wstring Wide(const std::string& text);

// A pixel of the screen (of Wine's virtual desktop) as it shows now.
COLORREF ScreenPixel(POINT at);
// Colours within 16 of each other in every channel.
bool NearColour(COLORREF a, COLORREF b);

}  // namespace e2e
