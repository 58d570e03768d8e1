#include "running_program.h"

#include <shellapi.h>

#include <stdexcept>

#include "base/text.h"
#include "support/test_support.h"

namespace e2e {

RunningProgram::RunningProgram(const std::string& folder, int showCommand) {
    std::string exe = folder + "\\zorvane.exe";
    // The program is built into bin\ beside the tests' own folder.
    if (!CopyFileA((testing_support::ExeDir() + "..\\bin\\zorvane.exe").c_str(), exe.c_str(), FALSE))
        throw std::runtime_error("cannot copy zorvane.exe to " + folder);
    std::string commandLine = "\"" + exe + "\"";
    std::string currentDirectory = testing_support::ExeDir();
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (showCommand != -1) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = static_cast<WORD>(showCommand);
    }
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDirectory.c_str(), &si, &pi))
        throw std::runtime_error("cannot start " + exe);
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    processId_ = pi.dwProcessId;
}

RunningProgram::~RunningProgram() {
    Kill();
    if (process_) CloseHandle(process_);
}

bool RunningProgram::Running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

void RunningProgram::Kill() {
    if (process_ && Running()) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, kWaitTimeoutMs);
    }
}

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

std::vector<HWND> RunningProgram::TrayIconWindows() const {
    std::vector<HWND> owners;
    for (HWND w : Windows(L"ZorvaneUtility", false))
        if (OwnsTrayIcon(w)) owners.push_back(w);
    return owners;
}

bool OwnsTrayIcon(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = 0;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

HWND RunningProgram::WaitForMainWindow() const {
    HWND found = nullptr;
    WaitUntil([&] {
        std::vector<HWND> forms = Windows(L"ZorvaneForm", true);
        found = forms.empty() ? nullptr : forms.front();
        return found != nullptr;
    });
    return found;
}

std::vector<HWND> RunningProgram::ErrorBoxes() const {
    std::vector<HWND> boxes;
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

bool RunningProgram::WaitForExit(DWORD* exitCode, DWORD timeoutMs) {
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(process_, exitCode);
    return true;
}

std::wstring WindowText(HWND window) {
    wchar_t buffer[1024];
    int n = GetWindowTextW(window, buffer, 1024);
    return std::wstring(buffer, static_cast<size_t>(n < 0 ? 0 : n));
}

std::wstring ClassOf(HWND window) {
    wchar_t buffer[256];
    int n = GetClassNameW(window, buffer, 256);
    return std::wstring(buffer, static_cast<size_t>(n < 0 ? 0 : n));
}

std::wstring MessageBoxText(HWND box) {
    wchar_t buffer[1024];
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
            if (!IsWindowVisible(child)) return TRUE;
            LONG style = GetWindowLongW(child, GWL_STYLE);
            std::wstring cls = ClassOf(child);
            if (_wcsicmp(cls.c_str(), L"Button") == 0) ++c.buttons;
            if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
                // A box without an icon keeps an empty icon control.
                DWORD_PTR icon = 0;
                SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kWaitTimeoutMs, &icon);
                if (icon) c.icon = true;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    return controls;
}

void DismissBox(HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

std::wstring Wide(const std::string& cp1251) { return base::Widen(cp1251); }

}  // namespace e2e
