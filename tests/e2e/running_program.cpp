/*
 * Starts a copy of zorvane.exe as a child process and finds its top-level windows by process id
 * and class name, so end-to-end tests can wait for the main form, the tray's popup menu and the
 * program's message boxes, then read their text, check boxes and icons. The usual order is to
 * construct, call WaitForMainWindow, drive the program through posted messages such as
 * ChooseFromTrayMenu, and end with CloseAndExpectCleanExit. Each wait helper polls through
 * WaitUntil and returns nullptr when nothing matched. If the process is still alive when the
 * object is destroyed, it is killed.
 */
#include "running_program.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>

#include "base/text.h"
#include "support/canvas.h"
#include "support/test_support.h"

namespace e2e {

// Starts zorvane.exe from folder. When copy is Fresh, the built program is first copied there; any
// other value starts the copy already in folder. Failure to copy or start throws
// std::runtime_error, so the test stops at once instead of waiting for windows that will never
// appear.
RunningProgram::RunningProgram(const std::string& folder, int showCommand, ProgramCopy copy) {
    std::string exe = folder + "\\zorvane.exe";
    // The program is built into bin\ beside the tests' own folder.
    if (copy == ProgramCopy::Fresh &&
        !CopyFileW(base::Widen(testing_support::ExeDir() + "..\\bin\\zorvane.exe").c_str(), base::Widen(exe).c_str(),
                   FALSE))
        throw std::runtime_error("cannot copy zorvane.exe to " + folder);
    // CreateProcessW may write into the command line, so it is held in a wstring whose data() is
    // writable. The quotes keep a path with spaces as one argument.
    std::wstring commandLine = base::Widen("\"" + exe + "\"");
    // The working directory is the tests' own folder, not folder.
    const std::wstring currentDirectory = base::Widen(testing_support::ExeDir());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // With -1 no show state is passed, and the program's default applies.
    if (showCommand != -1) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = static_cast<WORD>(showCommand);
    }
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(base::Widen(exe).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDirectory.c_str(), &si, &pi))
        throw std::runtime_error("cannot start " + exe);
    base::KernelObject thread(pi.hThread);  // not needed: closed at once
    // The process handle serves the waits, the exit code and Kill. processId_ is what Windows
    // matches windows against.
    process_.Reset(pi.hProcess);
    processId_ = pi.dwProcessId;
}

RunningProgram::~RunningProgram() { Kill(); }

// A zero timeout only polls: WAIT_TIMEOUT means the process has not ended yet.
bool RunningProgram::Running() const { return WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

void RunningProgram::Kill() {
    if (process_ && Running()) {
        // Exit code 99 differs from the 0 that CloseAndExpectCleanExit expects. The wait gives the
        // process up to kWaitTimeoutMs to end.
        TerminateProcess(process_.Get(), 99);
        WaitForSingleObject(process_.Get(), kWaitTimeoutMs);
    }
}

// EnumWindows visits top-level windows only, so child controls never match. The class name must be
// equal exactly, case included.
std::vector<HWND> RunningProgram::Windows(const wchar_t* className, bool visibleOnly) const {
    struct Search {
        DWORD processId;
        const wchar_t* className;
        bool visibleOnly;
        std::vector<HWND> found;
    } search{processId_, className, visibleOnly, {}};
    EnumWindows(
        [](HWND window, LPARAM lp) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s.processId) return TRUE;
            if (s.visibleOnly && !IsWindowVisible(window)) return TRUE;
            if (ClassOf(window) == s.className) s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Hidden windows are searched too, and only those the shell holds the tray icon for are kept.
std::vector<HWND> RunningProgram::TrayIconWindows() const {
    std::vector<HWND> owners;
    for (HWND w : Windows(L"ZorvaneUtility", false))
        if (OwnsTrayIcon(w)) owners.push_back(w);
    return owners;
}

bool OwnsTrayIcon(HWND window) { return testing_support::ShellHoldsIcon(window, kTrayIconId); }

// Only a visible form counts, so the program's window is found once it is shown. If the wait ends
// without a match, found was last set to nullptr, which callers assert on.
HWND RunningProgram::WaitForMainWindow() const {
    HWND found = nullptr;
    WaitUntil([&] {
        std::vector<HWND> forms = Windows(L"ZorvaneForm", true);
        found = forms.empty() ? nullptr : forms.front();
        return found != nullptr;
    });
    return found;
}

HWND RunningProgram::WaitForPopupMenu() const {
    HWND found = nullptr;
    WaitUntil([&] {
        // #32768 is the system class of popup menus.
        std::vector<HWND> menus = Windows(L"#32768", true);
        found = menus.empty() ? nullptr : menus.front();
        return found != nullptr;
    });
    return found;
}

std::vector<HWND> RunningProgram::ErrorBoxes() const {
    std::vector<HWND> boxes;
    // Message boxes are dialogs of class #32770. The caption "Zorvane" separates the program's
    // boxes from any other dialogs it shows.
    for (HWND dialog : Windows(L"#32770", true))
        if (WindowText(dialog) == L"Zorvane") boxes.push_back(dialog);
    return boxes;
}

HWND RunningProgram::WaitForErrorBox() const {
    HWND found = nullptr;
    WaitUntil([&] {
        std::vector<HWND> boxes = ErrorBoxes();
        found = boxes.empty() ? nullptr : boxes.front();
        return found != nullptr;
    });
    return found;
}

// Returns false on timeout and leaves *exitCode untouched in that case.
bool RunningProgram::WaitForExit(DWORD* exitCode, DWORD timeoutMs) {
    if (WaitForSingleObject(process_.Get(), timeoutMs) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(process_.Get(), exitCode);
    return true;
}

std::wstring WindowText(HWND window) {
    wchar_t buffer[1024];
    // Text longer than 1023 characters is cut off. A negative count is treated as empty.
    int n = GetWindowTextW(window, buffer, 1024);
    return std::wstring(buffer, static_cast<size_t>(n < 0 ? 0 : n));
}

std::wstring ControlText(HWND control) {
    wchar_t buffer[512] = L"";
    DWORD_PTR length = 0;
    // Sending with SMTO_ABORTIFHUNG and a timeout keeps a hung program from blocking the test. On
    // failure length stays 0, so the result is empty.
    SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, kWaitTimeoutMs,
                        &length);
    return std::wstring(buffer, length);
}

// Returns the first descendant whose text matches exactly, or nullptr when none does.
HWND ChildWithText(HWND parent, const std::wstring& text) {
    struct Search {
        std::wstring text;
        HWND found = nullptr;
    } search{text};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM lp) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lp);
            if (ControlText(child) != s.text) return TRUE;
            s.found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Checked(HWND box) {
    DWORD_PTR state = 0;
    SendMessageTimeoutW(box, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kWaitTimeoutMs, &state);
    // Both unchecked and indeterminate give false.
    return state == BST_CHECKED;
}

std::wstring ClassOf(HWND window) {
    wchar_t buffer[256];
    int n = GetClassNameW(window, buffer, 256);
    return std::wstring(buffer, static_cast<size_t>(n < 0 ? 0 : n));
}

std::wstring MessageBoxText(HWND box) {
    wchar_t buffer[1024];
    // Asks the box's control with id 0xFFFF first. When that yields no text, the text of the
    // longest Static child is taken instead.
    UINT n = GetDlgItemTextW(box, 0xFFFF, buffer, 1024);
    if (n > 0) return std::wstring(buffer, n);
    std::wstring longest;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM lp) -> BOOL {
            auto& best = *reinterpret_cast<std::wstring*>(lp);
            if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0) {
                std::wstring text = WindowText(child);
                if (text.size() > best.size()) best = text;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&longest));
    return longest;
}

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

SIZE ClientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

BoxControls ControlsOf(HWND box) {
    BoxControls controls;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM lp) -> BOOL {
            auto& c = *reinterpret_cast<BoxControls*>(lp);
            // Hidden children are skipped, so neither buttons nor the icon count unless shown.
            if (!IsWindowVisible(child)) return TRUE;
            LONG style = GetWindowLongW(child, GWL_STYLE);
            std::wstring cls = ClassOf(child);
            if (_wcsicmp(cls.c_str(), L"Button") == 0) ++c.buttons;
            if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
                // A box without an icon keeps an empty icon control.
                DWORD_PTR icon = 0;
                // The icon counts as present only when the control actually holds an icon handle.
                SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kWaitTimeoutMs, &icon);
                if (icon) c.icon = true;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    return controls;
}

namespace {

HWND IconControlOf(HWND box) {
    HWND found = nullptr;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM lp) -> BOOL {
            if (IsWindowVisible(child) && _wcsicmp(ClassOf(child).c_str(), L"Static") == 0 &&
                (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                *reinterpret_cast<HWND*>(lp) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// 0xRRGGBB pixels of a w x h picture made by draw on a memory DC.
template <class Draw>
std::vector<std::uint32_t> PixelsOf(int w, int h, Draw draw) {
    const testing_support::Canvas canvas(w, h);
    draw(canvas.Dc());
    return canvas.Pixels();
}

int Mismatches(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // Pictures of different sizes count as wholly different, so a candidate of the wrong size can
    // never win.
    if (a.size() != b.size()) return INT_MAX;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (!testing_support::Near(testing_support::RgbOf(a[i]), testing_support::RgbOf(b[i]), 24)) ++n;
    return n;
}

}  // namespace

// Tells which standard icon a box shows by copying the icon control's screen area and comparing it
// with each stock icon drawn at the same size.
BoxIcon IconOf(HWND box) {
    HWND control = IconControlOf(box);
    if (!control) return BoxIcon::None;
    RECT r = WindowRect(control);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return BoxIcon::None;
    const std::vector<std::uint32_t> shown = PixelsOf(w, h, [&](HDC dc) {
        base::WindowDc screen(nullptr);
        // The pixels are read from the screen, so the box must be visible and uncovered where its
        // icon control sits.
        BitBlt(dc, 0, 0, w, h, screen.Get(), r.left, r.top, SRCCOPY);
    });
    const struct {
        BoxIcon icon;
        decltype(IDI_HAND) id;
    } candidates[] = {{BoxIcon::Error, IDI_HAND},
                      {BoxIcon::Warning, IDI_EXCLAMATION},
                      {BoxIcon::Information, IDI_ASTERISK},
                      {BoxIcon::Question, IDI_QUESTION}};
    BoxIcon best = BoxIcon::Other;
    // Example: a 32 x 32 control gives 1024 / 20 + 1 = 52, so a candidate wins only with at most
    // 51 differing pixels. fewest then drops to each better score, so the closest candidate wins.
    int fewest = w * h / 20 + 1;  // more than 5 % of the pixels off: not this icon
    for (const auto& c : candidates) {
        const std::vector<std::uint32_t> drawn = PixelsOf(w, h, [&](HDC dc) {
            RECT all{0, 0, w, h};
            // The face colour fills the background as a dialog's does, so transparent parts of the
            // icon are compared against the same colour the box shows.
            FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
            DrawIconEx(dc, 0, 0, LoadIcon(nullptr, c.id), w, h, 0, nullptr, DI_NORMAL);
        });
        const int off = Mismatches(shown, drawn);
        // A strict comparison keeps the earlier candidate on a tie.
        if (off < fewest) {
            fewest = off;
            best = c.icon;
        }
    }
    return best;
}

const char* NameOf(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::None: return "no icon";
    case BoxIcon::Error: return "the error icon";
    case BoxIcon::Warning: return "the warning icon";
    case BoxIcon::Information: return "the information icon";
    case BoxIcon::Question: return "the question icon";
    case BoxIcon::Other: return "an icon of its own";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// Posting an IDOK click closes the box as its OK button would, without waiting for it to go.
void DismissBox(HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

void CloseAndExpectCleanExit(RunningProgram& program, HWND mainWindow) {
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    // 12345 is a sentinel: if the exit code is never written, the check for 0 fails.
    DWORD code = 12345;
    ASSERT_TRUE(program.WaitForExit(&code)) << "the program did not end after WM_CLOSE";
    EXPECT_EQ(code, 0u);
}

std::wstring Wide(const std::string& text) { return base::Widen(text); }

COLORREF ScreenPixel(POINT at) {
    base::WindowDc screen(nullptr);
    return GetPixel(screen.Get(), at.x, at.y);
}

bool NearColour(COLORREF a, COLORREF b) {
    const auto rgb = [](COLORREF c) { return testing_support::Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; };
    // A difference of up to 16 per channel counts as the same colour.
    return static_cast<bool>(testing_support::Near(rgb(a), rgb(b), 16));
}

void ChooseFromTrayMenu(const RunningProgram& program, TrayMenuItem item) {
    std::vector<HWND> owners = program.TrayIconWindows();
    ASSERT_EQ(owners.size(), 1u);
    // A right-button release sent to the tray callback opens the program's popup menu, as a right
    // click on the icon does.
    PostMessageW(owners.front(), kTrayCallback, kTrayIconId, WM_RBUTTONUP);
    HWND menu = program.WaitForPopupMenu();
    ASSERT_NE(menu, nullptr) << "no popup menu opened";
    // The item's enum value is the number of Down presses made before Enter.
    for (int i = 0; i < static_cast<int>(item); ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    // Waiting until the menu has closed keeps the next call from finding this menu still open.
    ASSERT_TRUE(program.WaitUntil([&] { return program.Windows(L"#32768", true).empty(); }));
}

}  // namespace e2e
