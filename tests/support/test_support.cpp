#include "test_support.h"

#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "base/text.h"
#include "base/wide_path.h"
#include "ui/application.h"

namespace testing_support {
namespace {
// Appended by the recorder lambda and swapped out by TakeErrorBoxes; the caption keeps only the
// latest box and is never cleared.
std::vector<std::string> g_boxes;
std::string g_lastCaption;

// An absolute path in the form the wide functions take at any length, past MAX_PATH.
std::wstring AnyLength(const std::string& path) { return L"\\\\?\\" + base::Widen(path); }

// Writes the file afresh at the path as the system is to take it; the error names it as given.
void WriteBytesTo(const std::wstring& systemPath, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // CREATE_ALWAYS truncates an existing file; share mode 0 keeps others out until the handle
    // closes at the end of the function.
    const base::FileHandle file(
        CreateFileW(systemPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw std::runtime_error("cannot write " + path);
    DWORD written = 0;
    // An empty vector skips WriteFile, so the result is a created, empty file.
    if (!bytes.empty() && !WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        throw std::runtime_error("cannot write " + path);
}
}  // namespace

void InstallErrorBoxRecorder() {
    // This replaces whatever box the application had, so tests that install their own box must
    // call this again afterwards.
    ui::Application::Instance().SetErrorBox([](const std::string& text, const std::string& caption) {
        g_boxes.push_back(text);
        g_lastCaption = caption;
    });
}

std::vector<std::string> TakeErrorBoxes() {
    std::vector<std::string> boxes;
    // Swapping leaves the global empty, so each call returns only the boxes shown since the
    // previous call.
    boxes.swap(g_boxes);
    return boxes;
}

std::string LastErrorBoxCaption() { return g_lastCaption; }

// Asked here with a buffer of the longest path the system knows, apart from the
// program's own growing query: the tests compare what the program stores against it.
std::string ExePath() {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return base::Narrow(std::wstring(path.data(), length));
}

std::string ExeDir() {
    const std::string path = ExePath();
    // The +1 keeps the backslash: "C:\t\a.exe" gives "C:\t\". With no backslash, npos + 1 wraps to
    // 0 and the result is empty.
    return path.substr(0, path.find_last_of('\\') + 1);
}

TempDir::TempDir() {
    // The counter and the process id together keep names distinct within one run and across
    // processes. A name left over from an earlier process with the same id fails with
    // ERROR_ALREADY_EXISTS and is retried with the next counter.
    static unsigned counter = 0;
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    for (;;) {
        path_ = base::Narrow(base) + "zorvane-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter);
        if (CreateDirectoryW(base::Widen(path_).c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + path_);
    }
}

TempDir::~TempDir() { RemoveTree(path_); }

// Each backslash-separated segment is created in turn: "a\b" creates path_\a, then path_\a\b. An
// empty relative path gives one pass that returns path_ with a trailing backslash.
std::string TempDir::AddDir(const std::string& relative) const {
    std::string full = path_;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('\\', start);
        if (end == std::string::npos) end = relative.size();
        full += '\\';
        full.append(relative, start, end - start);
        // The result is ignored, so a folder that already exists is simply passed over.
        CreateDirectoryW(AnyLength(full).c_str(), nullptr);
        start = end + 1;
    }
    return full;
}

std::string TempDir::AddFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    // Only the parent part goes to AddDir; a bare name is written directly under path_.
    size_t slash = relative.find_last_of('\\');
    if (slash != std::string::npos) AddDir(relative.substr(0, slash));
    std::string full = path_ + "\\" + relative;
    // The system receives the long-path form, while any error message names the ordinary path.
    WriteBytesTo(AnyLength(full), full, bytes);
    return full;
}

std::string TempDir::AddFile(const std::string& relative, const std::string& text) const {
    return AddFile(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> SolidBmp(int w, int h, COLORREF colour) {
    // Each row is padded to a multiple of 4 bytes: w = 5 gives 15 bytes, rounded up to 16.
    int stride = (w * 3 + 3) & ~3;
    // 54 is the 14-byte file header plus the 40-byte info header. For 5 × 2 the size is 54 + 16 ×
    // 2 = 86.
    std::uint32_t size = 54 + static_cast<std::uint32_t>(stride * h);
    std::vector<std::uint8_t> b(size, 0);
    auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    // Offsets 10, 14, 18, 22, 26, 28 and 34 hold the pixel-data offset, header size, width,
    // height, planes, bits per pixel and image size. Compression at offset 30 stays 0
    // (uncompressed), and a positive height makes the rows bottom-up.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    put32(34, static_cast<std::uint32_t>(stride * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // 24-bit BMP stores pixels as blue, green, red; the row padding bytes stay zero.
            size_t at = 54 + static_cast<size_t>(y * stride + x * 3);
            b[at] = GetBValue(colour);
            b[at + 1] = GetGValue(colour);
            b[at + 2] = GetRValue(colour);
        }
    return b;
}

std::string Ansi(const std::string& text) {
    const std::wstring wide = base::Widen(text);
    // An empty string returns early rather than asking WideCharToMultiByte to size zero
    // characters.
    if (wide.empty()) return {};
    // The first call only measures; the second fills a buffer of exactly that size.
    const int n =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteBytesTo(base::WidePath(path), path, bytes);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    const base::FileHandle file(CreateFileW(base::WidePath(path).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    // A missing or unopenable file returns the same empty vector as an empty file.
    if (!file) return {};
    std::vector<std::uint8_t> bytes(GetFileSize(file.Get(), nullptr));
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    // Trimming to the count actually read means a failed or short read yields only the bytes that
    // arrived.
    bytes.resize(read);
    return bytes;
}

bool MakeDirectoryLink(const std::string& link, const std::string& target) {
    // Wine's CreateSymbolicLink reports success and makes nothing: look, not trust.
    if (CreateSymbolicLinkA(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    using GetUnixName = char*(__cdecl*)(const wchar_t*);
    // This export exists only under Wine, so elsewhere the function stops here with false once the
    // system call has failed.
    auto getUnixName = reinterpret_cast<GetUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!getUnixName) return false;
    auto unix = [&](const std::string& path) {
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        char* name = getUnixName(wide);
        std::string result = name ? name : "";
        // Wine's returned name lives on the process heap and is freed there after copying.
        if (name) HeapFree(GetProcessHeap(), 0, name);
        return result;
    };
    // Only the parent is converted; the link's last name is appended with '/', so "C:\t\l" becomes
    // unix("C:\t") + "/l".
    std::string linkParent = unix(link.substr(0, link.rfind('\\')));
    std::string command = "cmd /c start /wait /unix /bin/ln -s \"" + unix(target) + "\" \"" + linkParent + "/" +
                          link.substr(link.rfind('\\') + 1) + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return false;
    const base::KernelObject process(pi.hProcess), thread(pi.hThread);
    // The wait is capped at 10 seconds; the result comes from looking for the link, not from ln's
    // exit.
    WaitForSingleObject(process.Get(), 10000);
    return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTree(const std::string& path) {
    const std::wstring folder = AnyLength(path);
    WIN32_FIND_DATAW data;
    const base::FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = folder + L"\\" + name;
            // Clearing attributes such as read-only lets the delete and remove calls that follow
            // succeed.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            // Real folders are recursed into. A directory that is a reparse point, such as a link
            // from MakeDirectoryLink, is removed as a link only, so its target's contents survive.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(path + "\\" + base::Narrow(name));
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(child.c_str());
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(find.Get(), &data));
    }
    // Runs even when the listing failed; every failure here is ignored.
    RemoveDirectoryW(folder.c_str());
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    const base::FindHandle find(FindFirstFileW((AnyLength(folder) + L"\\*").c_str(), &data));
    // A missing or unreadable folder gives an empty list.
    if (!find) return names;
    do {
        const std::string name = base::Narrow(data.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find.Get(), &data));
    return names;
}

std::vector<std::string> SortedFolderEntries(const std::string& folder) {
    std::vector<std::string> names = FolderEntries(folder);
    std::sort(names.begin(), names.end());
    return names;
}

void PumpMessagesFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time correct across a GetTickCount wraparound.
    while (GetTickCount() - start < milliseconds) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ui::Application::Instance().Dispatch(msg);
        // Sleeps up to 10 ms or until input arrives, instead of spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD deadlineMilliseconds) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Asks done once more at the deadline, so a condition met during the last pump still
        // counts.
        if (GetTickCount() - start >= deadlineMilliseconds) return done();
        PumpMessagesFor(20);
    }
    return true;
}

bool PressCombination(std::initializer_list<WORD> modifiers, WORD key) {
    // The arrows are keys of the extended set, as a keyboard sends them.
    const DWORD extended = (key == VK_LEFT || key == VK_RIGHT) ? KEYEVENTF_EXTENDEDKEY : 0;
    auto input = [](WORD vk, DWORD flags) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        // The scan code is filled in as well, as a real keyboard event carries one.
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        in.ki.dwFlags = flags;
        return in;
    };
    std::vector<INPUT> keys;
    for (WORD m : modifiers) keys.push_back(input(m, 0));
    keys.push_back(input(key, extended));
    keys.push_back(input(key, extended | KEYEVENTF_KEYUP));
    // Modifiers are released in reverse order: {Ctrl, Alt} with Left sends Ctrl↓ Alt↓ Left↓ Left↑
    // Alt↑ Ctrl↑, six events.
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) keys.push_back(input(*m, KEYEVENTF_KEYUP));
    // SendInput returns how many events it inserted, so any shortfall gives false.
    return SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)) == keys.size();
}

bool PressWithCtrlAlt(WORD key) { return PressCombination({VK_CONTROL, VK_MENU}, key); }

bool ShellHoldsIcon(HWND window, UINT id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    // No flags means NIM_MODIFY changes nothing; it succeeds only for an icon the shell already
    // has.
    data.uFlags = 0;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

std::map<HWND, bool> ThreadWindows() {
    std::map<HWND, bool> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM lp) -> BOOL {
            (*reinterpret_cast<std::map<HWND, bool>*>(lp))[window] = IsWindowEnabled(window) != FALSE;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

namespace {
constexpr UINT kRunPostedCall = WM_APP + 1;
constexpr const wchar_t* kPostedCallClass = L"ZorvaneTestPostedCall";
}  // namespace

PostedCall::PostedCall() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &PostedCall::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kPostedCallClass;
    // A second PostedCall in the same process reuses the class registered by the first.
    RegisterClassExW(&wc);  // fails harmlessly once registered
    window_ = CreateWindowExW(0, kPostedCallClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    if (!window_) throw std::runtime_error("cannot create the posted-call window");
    // Lets the static Proc find this object; copying is deleted, so the stored pointer stays the
    // object's own.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PostedCall::~PostedCall() { DestroyWindow(window_); }

void PostedCall::Post(std::function<void()> call) {
    calls_.push_back(std::move(call));
    // The call's index travels as wParam; calls_ never shrinks, so the index stays valid until the
    // message arrives.
    PostMessageW(window_, kRunPostedCall, calls_.size() - 1, 0);
}

LRESULT CALLBACK PostedCall::Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages that arrive before SetWindowLongPtrW, such as those during creation, find null and
    // go to DefWindowProcW.
    auto* self = reinterpret_cast<PostedCall*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (msg == kRunPostedCall && self && wp < self->calls_.size()) {
        ++self->ran_;
        // A copy, because the call may Post again and reallocate calls_ while it runs.
        std::function<void()> call = self->calls_[wp];
        call();
        return 0;
    }
    return DefWindowProcW(window, msg, wp, lp);
}

HeldForWritingElsewhere::HeldForWritingElsewhere(const std::string& path) : path_(path) {
    // The handle is made inheritable so that CreateProcessA, given TRUE, passes it to the child.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Inherited by the child; from its start on only the child holds it.
    const base::FileHandle file(CreateFileW(base::WidePath(path).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    // If the open fails, no child is created and the destructor does nothing.
    if (!file) return;
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    std::string command = std::string(system) + "\\cmd.exe";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Suspended, the child never runs, so it keeps the inherited write handle open until it is
    // terminated.
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &process)) {
        process_.Reset(process.hProcess);
        base::KernelObject thread(process.hThread);  // not needed: closed at once
    }
}

HeldForWritingElsewhere::~HeldForWritingElsewhere() {
    if (!process_) return;
    // Ending the child closes its handles, which releases the file; the wait of up to 10 seconds
    // lets that finish.
    TerminateProcess(process_.Get(), 0);
    WaitForSingleObject(process_.Get(), 10000);
}

bool HeldForWritingElsewhere::Holding() const {
    const base::FileHandle probe(
        CreateFileW(base::WidePath(path_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // Sharing only reads conflicts with any writer; requiring ERROR_SHARING_VIOLATION tells a held
    // file from a missing one.
    return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace testing_support

namespace testing_support {

// Members are initialized in declaration order, so file_ is already open and opened_ set before
// the release thread starts.
HeldForAMoment::HeldForAMoment(const std::string& path, DWORD access, DWORD share, DWORD milliseconds)
    : file_(CreateFileW(base::WidePath(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr)),
      opened_(file_.Valid()),
      release_([this, milliseconds] {
          Sleep(milliseconds);
          // The handle is closed on the release thread after the sleep.
          file_.Reset();
      }) {}

// Joining makes the destructor wait for the release, up to the given milliseconds.
HeldForAMoment::~HeldForAMoment() { release_.join(); }

base::FileHandle LockFile(const std::string& path) {
    // Share mode 0 keeps every other open out while the returned handle lives.
    return base::FileHandle(
        CreateFileW(base::Widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::optional<FileState> StateOf(const std::string& path) {
    const base::FileHandle file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(file.Get(), &info);
    // Only the low 32 bits of the size are kept, so files differing only above 4 GiB compare
    // equal.
    return FileState{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.nFileSizeLow,
                     info.ftLastWriteTime};
}

}  // namespace testing_support
