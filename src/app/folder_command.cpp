// Choosing the picture folder and walking it.
#include "app/unit1.h"
#include "settings/ini_file.h"
#include "slideshow/folder_chooser.h"
#include "slideshow/scan_folder.h"
#include "ui/application.h"

void TForm1::ScanFolder(const std::string& folder) {
    ++scanDepth_;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{scanDepth_};
    slideshow::ScanFolder(folder, ComboBox1, [] { ui::Application::Instance().ProcessMessages(); });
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
