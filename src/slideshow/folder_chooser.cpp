/*
 * Lets the user pick a folder, either through the shell's browse dialog or through a browser
 * installed for tests. BrowseForFolder asks the shared slot that SetFolderBrowser fills. When the
 * slot is empty, the shell dialog runs, preselects the initial folder if it exists, and turns the
 * chosen item into a UTF-8 path.
 */
#include "slideshow/folder_chooser.h"

#include <shlobj.h>

#include <vector>

#include "base/handles.h"
#include "base/text.h"
#include "base/wide_path.h"

namespace slideshow {
namespace {
// A function-local static, so the slot exists on first use whichever call comes first.
FolderBrowser& BrowserSeam() {
    static FolderBrowser browser;
    return browser;
}

int CALLBACK SelectInitial(HWND dialog, UINT msg, LPARAM, LPARAM data) {
    // BFFM_INITIALIZED comes once the dialog is ready; data is zero when the initial folder is
    // missing, so nothing is preselected.
    if (msg == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

std::optional<std::string> ShellBrowse(HWND owner, const std::string& initial) {
    base::ComScope com;
    const std::wstring wideInitial = base::Widen(initial);
    const bool exists = !initial.empty() && base::FolderThere(initial);
    const std::wstring title = base::Widen("Укажите путь к папке");
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;  // the desktop
    info.pszDisplayName = display;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = SelectInitial;
    // wideInitial lives until ShellBrowse returns, so the pointer stays valid while the dialog
    // runs.
    info.lParam = exists ? reinterpret_cast<LPARAM>(wideInitial.c_str()) : 0;
    // No "drive not ready" boxes while the user browses removable drives.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    SetErrorMode(oldMode);
    if (!item) return std::nullopt;
    // The item list is freed on every return after this one, a failed conversion included.
    base::ScopeExit release([item] { CoTaskMemFree(item); });
    // Room for the longest path the system knows: a folder chosen deep in a tree is
    // taken whole, not refused.
    std::vector<wchar_t> path(32768, L'\0');
    if (!SHGetPathFromIDListEx(item, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT)) return std::nullopt;
    return base::Narrow(path.data());
}
}  // namespace

void SetFolderBrowser(FolderBrowser browser) { BrowserSeam() = std::move(browser); }

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& initial) {
    const FolderBrowser& browser = BrowserSeam();
    // An empty function tests false, so SetFolderBrowser({}) brings back the shell dialog.
    return browser ? browser(owner, initial) : ShellBrowse(owner, initial);
}

}  // namespace slideshow
