#include "slideshow/folder_chooser.h"

#include <shlobj.h>

#include "base/handles.h"

namespace slideshow {
namespace {
FolderBrowser g_browser;

int CALLBACK SelectInitial(HWND dialog, UINT msg, LPARAM, LPARAM data) {
    if (msg == BFFM_INITIALIZED && data) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

std::optional<std::string> ShellBrowse(HWND owner, const std::string& initial) {
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    base::ScopeExit uninitialize([com] {
        if (SUCCEEDED(com)) CoUninitialize();
    });
    DWORD attributes = GetFileAttributesA(initial.c_str());
    bool exists = !initial.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
                  (attributes & FILE_ATTRIBUTE_DIRECTORY);
    char display[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;  // the desktop
    info.pszDisplayName = display;
    info.lpszTitle = "Укажите путь к папке";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = SelectInitial;
    info.lParam = exists ? reinterpret_cast<LPARAM>(initial.c_str()) : 0;
    // No "drive not ready" boxes while the user browses removable drives.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    SetErrorMode(oldMode);
    if (!item) return std::nullopt;
    base::ScopeExit release([item] { CoTaskMemFree(item); });
    char path[MAX_PATH] = {};
    if (!SHGetPathFromIDListA(item, path)) return std::nullopt;
    return std::string(path);
}
}  // namespace

void SetFolderBrowser(FolderBrowser browser) { g_browser = std::move(browser); }

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& initial) {
    return g_browser ? g_browser(owner, initial) : ShellBrowse(owner, initial);
}

}  // namespace slideshow
