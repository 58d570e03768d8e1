/*
 * Implements the main-window fixture: each test starts with no settings file and an empty
 * exclusion list, writes settings.ini from its lines, builds the real window, and tears everything
 * down in reverse. Tests reach the windows' private members through the reference bundles that
 * Parts returns. Mouse and tray input are sent straight to the window procedures. Popup menus are
 * inspected from inside their own modal loop by a thread timer that talks to WhileMenuOpen through
 * two globals. WriteSettings must run before Build, since building reads the file.
 */
#include "main_window_fixture.h"

#include <windowsx.h>

#include <climits>

namespace testing_support {

// Tests change entries by position (lines[1] left, lines[2] top, lines[5] proportional), so
// reordering these shifts what they edit.
std::vector<SettingLine> FullSettings(const std::string& folder) {
    return {
        {"Путь", "путь", folder},        {"WindowPosition", "Left", "100"},
        {"WindowPosition", "Top", "80"}, {"WindowSize", "Height", "200"},
        {"WindowSize", "Width", "300"},  {"Image", "Proportional", "1"},
        {"Image", "Center", "2"},        {"Image", "IncrementalDisplay", "1"},
        {"Image", "StayOnTop", "1"},     {"Image", "Interval", "7"},
        {"Image", "desktop", "0"},       {"Image", "restore", "0"},
        {"Image", "strech", "1"},
    };
}

// The exclusion file beside settings.ini goes with it: a test's picture folder may
// have the path of a folder an earlier run excluded a picture from.
MainWindowTest::MainWindowTest() {
    TakeErrorBoxes();
    RemoveSettings();
    slideshow::ExclusionList(slideshow::ExclusionFilePath()).Clear();
}

MainWindowTest::~MainWindowTest() {
    // The window goes first, so anything its exit writes is removed by the next two lines rather
    // than left for the next test.
    Destroy();
    RemoveSettings();
    slideshow::ExclusionList(slideshow::ExclusionFilePath()).Clear();
    ui::Application::Instance().ResetTerminated();
    MSG msg;
    // Drops any WM_QUIT left in this thread's queue, so none carries over to the next test's
    // message pumping.
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    TakeErrorBoxes();
}

void MainWindowTest::WriteSettings(const std::vector<SettingLine>& lines) {
    std::string text, section;
    for (const SettingLine& l : lines) {
        // A header is written only when the section differs from the previous line's: FullSettings
        // yields one [WindowPosition] for Left and Top. A line with an empty section before any
        // other gets no header.
        if (l.section != section) {
            text += "[" + l.section + "]\r\n";
            section = l.section;
        }
        text += l.key + "=" + l.value + "\r\n";
    }
    std::string path = settings::SettingsFilePath();
    // The profile functions cache files; flush before replacing it behind their back.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    // In the code page, as the program writes the file.
    const std::string bytes = Ansi(text);
    WriteFileBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void MainWindowTest::RemoveSettings() {
    std::string path = settings::SettingsFilePath();
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    // Clears a read-only attribute so that DeleteFileA can succeed.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

MainWindowParts MainWindowTest::Parts(MainWindow& w) {
    // Aggregate initialisation: the order here must match the member order of MainWindowParts,
    // since every member is a reference.
    return {w.pictureView_,     w.slideTimer_,     w.folderButton_,  w.settingsButton_,   w.pauseButton_,
            w.pauseLabel_,      w.trayImages_,     w.trayMenu_,      w.nextItem_,         w.previousItem_,
            w.pauseItem_,       w.openFolderItem_, w.excludeItem_,   w.settingsItem_,     w.exitItem_,
            w.trayIcon_,        w.slideshow_,      w.userWallpaper_, w.windowedGeometry_, w.settingsWindow_,
            w.behaviourWindow_, w.behaviour_,      w.monitors_,      w.readAhead_,        w.wallpaperAhead_};
}

SettingsWindowParts MainWindowTest::Parts(SettingsWindow& w) {
    return {w.imageGroup_,   w.proportionalBox_, w.centerBox_,      w.incrementalBox_, w.pictureBevel_, w.desktopBox_,
            w.restoreBox_,   w.realSizeBox_,     w.wallpaperBevel_, w.intervalEdit_,   w.homeLink_,     w.blogLink_,
            w.stayOnTopBox_, w.autostartBox_,    w.applyButton_,    w.moreButton_};
}

BehaviourWindowParts MainWindowTest::Parts(app::BehaviourWindow& w) {
    return {w.group_,
            w.noRepeatsBox_,
            w.hotkeysBox_,
            w.nextKeyLabel_,
            w.nextKeyEdit_,
            w.previousKeyLabel_,
            w.previousKeyEdit_,
            w.pauseKeyLabel_,
            w.pauseKeyEdit_,
            w.hotkeysTakenText_,
            w.hotkeysTakenNames_,
            w.watchFolderBox_,
            w.stayOutOfTheWayBox_,
            w.allFormatsBox_,
            w.smoothingBox_,
            w.wallpaperFitLabel_,
            w.wallpaperFitButtons_,
            w.picturePerMonitorBox_,
            w.excludedText_,
            w.returnAllButton_,
            w.applyButton_};
}

MainWindow& MainWindowTest::Build() {
    form_ = std::make_unique<MainWindow>();
    // Keeps the boxes raised while constructing, so later TakeErrorBoxes calls see only those
    // raised afterwards.
    createBoxes_ = TakeErrorBoxes();
    return *form_;
}

void MainWindowTest::Destroy() { form_.reset(); }

MainWindow& MainWindowTest::Restart() {
    Destroy();
    Build();
    // Stopped before Show, so no change falls due between showing and the test's first step.
    Main().slideTimer_.SetEnabled(false);
    form_->Show();
    form_->CreateSettingsWindow();
    return *form_;
}

void MainWindowTest::SendMouse(UINT message, int x, int y, WPARAM keys) {
    SendMessageW(form_->Handle(), message, keys, MAKELPARAM(x, y));
}

void MainWindowTest::RightClick(int x, int y) {
    SendMouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    // The release carries no key flags, because the button is up by then.
    SendMouse(WM_RBUTTONUP, x, y);
}

void MainWindowTest::DoubleClick(int x, int y) {
    SendMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMouse(WM_LBUTTONUP, x, y);
    // Same order as the system: the second press arrives as a double-click, between two releases.
    SendMouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    SendMouse(WM_LBUTTONUP, x, y);
}

POINT MainWindowTest::SpotOn(const ui::PaintedControl& control) const {
    const RECT& r = control.BoundsRect();
    POINT best{-1, -1};
    long bestDistance = LONG_MAX;
    // Integer centre: bounds 0..10 give cx 5.
    const long cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            // Tests every pixel of the bounds with ControlAt, so the cost grows with the control's
            // area.
            if (form_->ControlAt(POINT{x, y}) != &control) continue;
            long distance = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Strict comparison keeps the first hit in row order. If (5,5) is covered and its four
            // neighbours are not, (5,4) wins over (4,5), (6,5) and (5,6).
            if (distance < bestDistance) {
                bestDistance = distance;
                best = POINT{x, y};
            }
        }
    return best;
}

void MainWindowTest::TrayAction(UINT mouseMessage) {
    SendMessageW(Main().trayIcon_.Handle(), ui::TrayIcon::kCallbackMessage, ui::TrayIcon::kIconId, mouseMessage);
}

namespace {
// What the menu's own loop runs, through a thread timer: such a timer's procedure
// takes no context of its own.
const std::function<void(HMENU)>* g_lookAtMenu = nullptr;
bool g_menuSeen = false;

HWND OpenMenuWindow() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM lp) -> BOOL {
            wchar_t name[16] = L"";
            if (!IsWindowVisible(window) || !GetClassNameW(window, name, 16) || lstrcmpW(name, L"#32768") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(lp) = window;
            // Stops the enumeration at the first visible menu window.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}
}  // namespace

bool MainWindowTest::WhileMenuOpen(const std::function<void()>& action, const std::function<void(HMENU)>& look) {
    g_lookAtMenu = &look;
    g_menuSeen = false;
    // The menu's window may come a moment after the loop starts: the timer ticks
    // until it is there.
    UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND menu = OpenMenuWindow();
        // A tick already queued before KillTimer must not call look a second time.
        if (!menu || g_menuSeen) return;
        g_menuSeen = true;
        KillTimer(nullptr, id);
        (*g_lookAtMenu)(reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)));
        // Closing the menu ends its loop, so action returns.
        EndMenu();
    });
    action();
    // Also needed when no menu ever opened; clearing the pointer leaves nothing aimed at the
    // caller's look.
    KillTimer(nullptr, timer);
    g_lookAtMenu = nullptr;
    return g_menuSeen;
}

bool MainWindowTest::WatchingFolder() const {
    const slideshow::FolderWatch* watch = form_->slideshow_.Watch();
    return watch && watch->Watching();
}

void MainWindowTest::ListFolder(MainWindow& window, const std::string& folder) {
    std::string walked = folder;
    while (!walked.empty() && walked.back() == '\\') walked.pop_back();
    window.slideshow_.SetFolder(walked);
    window.slideshow_.WalkAgain();
}

void MainWindowTest::ListOnly(MainWindow& window, const std::vector<std::string>& paths) {
    window.slideshow_.pictures_.Clear();
    for (const std::string& path : paths) window.slideshow_.pictures_.Add(path);
    // A list of another count picks ahead anew, as every change of the list does.
    window.slideshow_.PickAhead();
}

// The shown set becomes this one path, with no check that it is in the list.
void MainWindowTest::TakeAsShown(MainWindow& window, const std::string& path) { window.slideshow_.current_ = {path}; }

}  // namespace testing_support
