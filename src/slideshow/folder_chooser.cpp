#include "slideshow/folder_chooser.h"

#include <shlobj.h>

#include "app/unit1.h"
#include "settings/ini_file.h"
#include "slideshow/scan_folder.h"
#include "ui/application.h"

namespace slideshow {
namespace {
FolderBrowser g_browser;

int CALLBACK SelectInitial(HWND dialog, UINT msg, LPARAM, LPARAM data) {
    if (msg == BFFM_INITIALIZED && data) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

std::optional<std::string> ShellBrowse(HWND owner, const std::string& initial) {
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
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
    std::optional<std::string> result;
    if (item) {
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDListA(item, path)) result = path;
        CoTaskMemFree(item);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}
}  // namespace

void SetFolderBrowser(FolderBrowser browser) { g_browser = std::move(browser); }

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& initial) {
    return g_browser ? g_browser(owner, initial) : ShellBrowse(owner, initial);
}

}  // namespace slideshow

void TForm1::ScanFolder(const std::string& folder) {
    ++scanDepth_;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{scanDepth_};
    slideshow::ScanFolder(folder, ComboBox1);
}

void TForm1::SpeedButton1Click(ui::Object*) {
    // A walk in progress lets clicks through; a second walk would mix two lists.
    if (Scanning()) return;
    HWND owner = ui::Application::Instance().Handle();
    // Every window of the program stays disabled while the browser is open.
    bool mainEnabled = IsWindowEnabled(Handle());
    EnableWindow(Handle(), FALSE);
    if (Form2) EnableWindow(Form2->Handle(), FALSE);
    std::optional<std::string> chosen;
    try {
        chosen = slideshow::BrowseForFolder(owner, PictureFolder);
    } catch (...) {
        EnableWindow(Handle(), mainEnabled);
        if (Form2) EnableWindow(Form2->Handle(), TRUE);
        throw;
    }
    EnableWindow(Handle(), mainEnabled);
    if (Form2) EnableWindow(Form2->Handle(), TRUE);
    if (!chosen) return;
    PictureFolder = *chosen;
    ComboBox1.Clear();
    ScanFolder(PictureFolder + "\\");
    SetCaption(" [" + std::to_string(ComboBox1.Count()) + "]");
    settings::IniFile ini(settings::SettingsFilePath());
    ini.WriteString(settings::kFolderSection, settings::kFolderKey, PictureFolder + "\\");
}
