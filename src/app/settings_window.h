// The settings window: every stored option in a box of its own. Four of them preview
// on the main window at once, Apply stores all of them and puts the rest into force,
// and closing the window puts the previewed ones back to what is stored. The
// autostart box enters or removes the program at once. Two links open the maker's
// pages.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/child_controls.h"
#include "ui/font.h"
#include "ui/form.h"

namespace settings {
class IniFile;
class SettingsUpdate;
struct StoredImageOptions;
}  // namespace settings
namespace testing_support {
class MainWindowTest;
}

namespace app {

class MainWindow;

// The maker's home page; the second link adds "/blog". A placeholder under a reserved
// name: a release puts the real address here.
inline constexpr const char* kHomePageAddress = "http://zorvane.test";
inline constexpr const char* kBlogPath = "/blog";

// The links' colour at rest (blue C0, green 80, red 00) and under the mouse.
inline constexpr COLORREF kLinkColour = RGB(0x00, 0x80, 0xC0);
inline constexpr COLORREF kHotLinkColour = RGB(0x00, 0x00, 0xFF);

// The shell call that opens a link, with ShellExecute's own parameters (UTF-8 texts). Tests put a
// recorder in its place so that no browser starts.
using ShellExecuteFunction =
    std::function<HINSTANCE(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show)>;
void SetShellExecute(ShellExecuteFunction function);  // empty: the shell's ShellExecuteW
// The shell call, through the seam when a test has set one.
HINSTANCE CallShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

// Whether settings.ini does not exist at all, as on the first start of a copy: then
// the designed options stand in for the stored ones, without a box. A file that is
// there (however incomplete) or cannot be looked at for another reason is read as
// ever.
bool SettingsFileMissing();
// The values the settings window shows on a first start, written for each of its keys
// the file does not hold yet: a run that began without settings.ini stores them with
// its exit's save, so that the next start, which finds a file, finds every value in it
// instead of a box for the first one missing.
void StoreDesignedOptionsWhereMissing(settings::SettingsUpdate& update);

// Places the window centred over the owner: halves toward zero, never off the left
// or top edge of the screen.
void CentreOver(ui::Form& window, const ui::Form& owner);

class SettingsWindow : public ui::Form {
public:
    // Builds the window hidden, with every control in its state at creation.
    explicit SettingsWindow(MainWindow& mainWindow);

    // The captions of the designed layout with their controls' widths: the forms'
    // font must fit them.
    static std::vector<ui::DesignedCaption> DesignedCaptions();

    // Show event: over the main window, then the stored options into the controls.
    void CentreOverMainWindow();
    // Sets the boxes and the interval from the settings file; each box that changes
    // runs its handler. A missing or empty autostart flag counts as off. Without a
    // settings file, the same steps set the designed states (the states at creation,
    // the wallpaper boxes disabled with desktop mode off).
    void LoadStoredOptions();
    // Close event: the previewed options, the interval and the countdown back to
    // what is stored. The window hides afterwards whatever this throws.
    void RevertPreviews();
    // Stores the seven flags and the interval in one save, then puts the wallpaper
    // options, the interval and the countdown into force. An interval that is not a
    // number is neither stored nor put into force, and raises its error after the
    // flags. A save that fails changes nothing.
    void Apply();

    // Box handlers.
    void PreviewProportional();
    void PreviewCenter();
    void PreviewIncremental();
    void PreviewStayOnTop();
    void EnableWallpaperBoxes();
    void ApplyAutostart();

    // Links.
    void OpenHomePage();
    void OpenBlog();
    void HighlightLink(ui::LinkEdit& link);
    void ResetLinkColours();

private:
    friend class testing_support::MainWindowTest;

    // The controls, top to bottom; all of them sit on the group box.
    ui::GroupBox imageGroup_;
    ui::CheckBox proportionalBox_;
    ui::CheckBox centerBox_;
    ui::CheckBox incrementalBox_;
    ui::BevelLine pictureBevel_;
    ui::CheckBox desktopBox_;
    ui::CheckBox restoreBox_;
    ui::CheckBox realSizeBox_;
    ui::BevelLine wallpaperBevel_;
    ui::LabeledEdit intervalEdit_;
    ui::LinkEdit homeLink_;
    ui::LinkEdit blogLink_;
    ui::CheckBox stayOnTopBox_;
    ui::CheckBox autostartBox_;
    ui::PushButton applyButton_;
    // Opens the behaviour window; beside the designed controls, last in tab order.
    ui::PushButton moreButton_;

    // The options as the controls hold them.
    struct Options {
        bool proportional = false, center = false, incremental = false, stayOnTop = false;
        bool desktop = false, restore = false, realSize = false;
        std::string interval;
    };
    Options CurrentOptions() const;

    // The values a reading got into the controls, in reading order (the designed
    // ones for a show without a settings file).
    void ShowOptions(const settings::StoredImageOptions& stored);
    // A stay-on-top main window would cover this one; it keeps the same band.
    void KeepAboveMainWindow();
    void OpenLink(const std::string& address);

    MainWindow& main_;
    // What the last show put into the controls, and whether it got through every
    // stored value. A show that stopped at a value it could not convert left the
    // controls after it as they were built: Apply then stores only what the user
    // changed since that show, not those controls.
    Options shown_;
    bool loadedAll_ = false;
};

}  // namespace app
