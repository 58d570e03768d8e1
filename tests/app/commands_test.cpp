// Window commands and the tray icon, driven by the messages the system sends.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <map>

#include "app/settings_window.h"
#include "base/text.h"
#include "main_window_fixture.h"
#include "slideshow/folder_chooser.h"
#include "slideshow/random_pick.h"

namespace testing_support {
namespace {

class CommandsTest : public MainWindowTest {
protected:
    void SetUp() override {
        pictureDir_.AddFile("a.bmp", SolidBmp(8, 6, RGB(0, 0, 255)));
        WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
        Build();
        form_->Show();
        shows_ = 0;
        form_->OnShow = [this, shown = form_->OnShow] {
            ++shows_;
            shown();
        };
    }
    // True when the next picture was shown: a change rewrites the caption.
    bool Changed(const std::function<void()>& action) {
        form_->SetCaption("before");
        action();
        return form_->Caption() != "before";
    }
    int shows_ = 0;
};

TEST_F(CommandsTest, FullScreenAndBackReturnsToStartupGeometry) {
    bool topMost = (GetWindowLongPtrW(form_->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    // The user moves and resizes the window first.
    SetWindowPos(form_->Handle(), nullptr, 300, 250, 400, 350, SWP_NOZORDER);
    DoubleClick(50, 50);
    EXPECT_FALSE(form_->Windowed());
    EXPECT_EQ(form_->GetBorderStyle(), ui::BorderStyle::None);
    EXPECT_EQ(form_->GetWindowState(), ui::WindowState::Maximized);
    EXPECT_EQ(GetWindowLongPtrW(form_->Handle(), GWL_STYLE) & WS_CAPTION, 0);
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    EXPECT_GE(form_->Width(), screen.right / 2);
    EXPECT_EQ(Main().pictureView_.Width(), form_->ClientWidth());  // the view follows
    EXPECT_EQ(shows_, 1);

    DoubleClick(50, 50);
    EXPECT_TRUE(form_->Windowed());
    EXPECT_EQ(form_->GetWindowState(), ui::WindowState::Normal);
    EXPECT_NE(GetWindowLongPtrW(form_->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(form_->Left(), 100);
    EXPECT_EQ(form_->Top(), 80);
    EXPECT_EQ(form_->ClientWidth(), 300);
    EXPECT_EQ(form_->ClientHeight(), 200);
    EXPECT_EQ(shows_, 2);
    EXPECT_EQ((GetWindowLongPtrW(form_->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, topMost);
    // Each show keeps the application's own window off the taskbar.
    EXPECT_FALSE(IsWindowVisible(ui::Application::Instance().Handle()));
}

TEST_F(CommandsTest, PauseStopsTheCountdownWhereItIs) {
    Main().slideshow_.SetCountdown(2);
    SendMouse(WM_LBUTTONDOWN, 5, 30, MK_LBUTTON);  // the pause button at 0,24
    SendMouse(WM_LBUTTONUP, 5, 30);
    EXPECT_FALSE(Main().slideTimer_.Enabled());
    EXPECT_EQ(Main().pauseLabel_.Caption(), "Пауза");
    EXPECT_EQ(Main().pauseLabel_.FontColor(), RGB(255, 128, 0));
    EXPECT_EQ(Main().pauseButton_.Hint(), "Пауза");
    PumpMessagesFor(1300);  // no ticks arrive while paused
    EXPECT_EQ(Main().slideshow_.Countdown(), 2);

    // A right click still changes the picture, and the pause stays.
    EXPECT_TRUE(Changed([&] { RightClick(150, 150); }));
    EXPECT_FALSE(Main().slideTimer_.Enabled());
    EXPECT_EQ(Main().pauseLabel_.Caption(), "Пауза");
    EXPECT_EQ(Main().slideshow_.Countdown(), 2);

    Main().pauseButton_.Click();
    EXPECT_TRUE(Main().slideTimer_.Enabled());
    EXPECT_EQ(Main().pauseLabel_.Caption(), "");
    EXPECT_EQ(Main().slideshow_.Countdown(), 2);
}

TEST_F(CommandsTest, PictureRightClickShowsNextButKeyboardMenuKeyDoesNot) {
    EXPECT_TRUE(Changed([&] { RightClick(150, 150); }));
    EXPECT_FALSE(Changed([&] { SendMessageW(form_->Handle(), WM_CONTEXTMENU, 0, -1); }));
    EXPECT_FALSE(Changed([&] {
        SendMouse(WM_LBUTTONDOWN, 150, 150, MK_LBUTTON);
        SendMouse(WM_LBUTTONUP, 150, 150);
    }));
}

// Over a button or the pause label, clicks do not reach the picture.
TEST_F(CommandsTest, ButtonsAndLabelShieldThePicture) {
    Main().pauseButton_.Click();  // the label now shows its text
    Main().pauseButton_.Click();
    Main().pauseLabel_.SetCaption("Пауза");
    // The folder button's own click opens the browser, answered here with a cancel.
    int browses = 0;
    slideshow::SetFolderBrowser([&](HWND, const std::string&) {
        ++browses;
        return std::optional<std::string>();
    });
    struct ResetBrowser {
        ~ResetBrowser() { slideshow::SetFolderBrowser(nullptr); }
    } resetBrowser;
    struct Spot {
        const char* what;
        const ui::PaintedControl& control;
        int browses;  // by the release that ends the double-click
    } spots[] = {{"folder button", Main().folderButton_, 1},
                 {"settings button", Main().settingsButton_, 0},
                 {"pause button", Main().pauseButton_, 0},
                 {"label", Main().pauseLabel_, 0}};
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.what);
        // The spot is the control's own: no control drawn above it takes the mouse there.
        const POINT at = SpotOn(s.control);
        ASSERT_NE(at.x, -1) << "no point of it is uncovered";
        ASSERT_EQ(form_->ControlAt(at), &s.control);
        browses = 0;
        EXPECT_FALSE(Changed([&] { RightClick(at.x, at.y); }));
        bool windowed = form_->Windowed();
        SendMouse(WM_LBUTTONDBLCLK, at.x, at.y, MK_LBUTTON);
        SendMouse(WM_LBUTTONUP, at.x, at.y);
        EXPECT_EQ(form_->Windowed(), windowed);
        EXPECT_EQ(form_->GetBorderStyle(), ui::BorderStyle::SizeToolWin);
        EXPECT_EQ(browses, s.browses);
    }
}

TEST_F(CommandsTest, TrayMouseActions) {
    ui::Application& app = ui::Application::Instance();
    // No real tick may count down meanwhile: the countdown shows what the actions do.
    Main().slideTimer_.SetEnabled(false);
    const auto lookAtMenu = [](HMENU menu) {
        // The designed two items close the menu; the ones above them are in
        // tray_menu_test.cpp.
        EXPECT_EQ(GetMenuItemCount(menu), 8);
        wchar_t text[32];
        GetMenuStringW(menu, 6, text, 32, MF_BYPOSITION);
        EXPECT_EQ(base::Narrow(text), "Настройки");
        GetMenuStringW(menu, 7, text, 32, MF_BYPOSITION);
        EXPECT_EQ(base::Narrow(text), "Выход");
    };
    struct Case {
        UINT action;
        bool changes, restores, menu;
    } cases[] = {
        {WM_LBUTTONUP, true, false, false},     {WM_LBUTTONDBLCLK, false, true, false},
        {WM_RBUTTONDBLCLK, false, true, false}, {WM_MBUTTONDBLCLK, false, true, false},
        {WM_RBUTTONUP, false, false, true},     {WM_LBUTTONDOWN, false, false, false},
        {WM_RBUTTONDOWN, false, false, false},  {WM_MBUTTONDOWN, false, false, false},
        {WM_MBUTTONUP, false, false, false},    {WM_MOUSEMOVE, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ShowWindow(app.Handle(), SW_HIDE);
        bool changed = false;
        const bool menu = WhileMenuOpen([&] { changed = Changed([&] { TrayAction(c.action); }); }, lookAtMenu);
        EXPECT_EQ(changed, c.changes);
        EXPECT_EQ(IsWindowVisible(app.Handle()) != FALSE, c.restores);  // the taskbar entry
        EXPECT_EQ(menu, c.menu);
    }
    EXPECT_EQ(Main().slideshow_.Countdown(), 120);
}

TEST_F(CommandsTest, MinimizeThroughTheTaskbarEntryLeavesOnlyTheTrayIcon) {
    ui::Application& app = ui::Application::Instance();
    TrayAction(WM_LBUTTONDBLCLK);  // the entry is visible after a restore
    ASSERT_TRUE(IsWindowVisible(app.Handle()));
    SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(app.Minimized());
    EXPECT_FALSE(form_->Visible());
    EXPECT_FALSE(IsWindowVisible(app.Handle()));  // the entry goes too
    TrayAction(WM_LBUTTONDBLCLK);
    EXPECT_FALSE(app.Minimized());
    EXPECT_TRUE(form_->Visible());
    EXPECT_TRUE(IsWindowVisible(app.Handle()));

    // A restore given through the entry acts as the one on the icon.
    SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(app.Minimized());
    EXPECT_TRUE(form_->Visible());
    EXPECT_TRUE(IsWindowVisible(app.Handle()));
}

TEST_F(CommandsTest, SettingsCommandWithoutSettingsWindowDoesNothing) {
    ASSERT_EQ(Main().settingsWindow_, nullptr);
    Main().settingsItem_.OnClick();
    Main().settingsButton_.Click();
    EXPECT_TRUE(form_->Visible());
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
}

TEST_F(CommandsTest, ExitItemEndsTheApplication) {
    ui::Application& app = ui::Application::Instance();
    app.ResetTerminated();
    Main().exitItem_.OnClick();
    EXPECT_TRUE(app.Terminated());
}

bool ShellHoldsIcon(HWND window) { return testing_support::ShellHoldsIcon(window, ui::TrayIcon::kIconId); }

bool RemoveIcon(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = ui::TrayIcon::kIconId;
    return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

TEST_F(CommandsTest, TrayIconAddsItselfAgainWhenTheShellRestarts) {
    const HWND tray = Main().trayIcon_.Handle();
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_TRUE(Main().trayIcon_.Added());
    ASSERT_TRUE(ShellHoldsIcon(tray));
    // A restarted shell holds no icons: it has lost this one when it announces itself.
    ASSERT_TRUE(RemoveIcon(tray));
    ASSERT_FALSE(ShellHoldsIcon(tray));
    SendMessageW(tray, taskbarCreated, 0, 0);
    EXPECT_TRUE(ShellHoldsIcon(tray));
    EXPECT_TRUE(Main().trayIcon_.Added());
    // The announcement without a loss: the icon is still there, once. The shell
    // refuses a second add of an icon it holds.
    NOTIFYICONDATAW again{};
    again.cbSize = sizeof again;
    again.hWnd = tray;
    again.uID = ui::TrayIcon::kIconId;
    ASSERT_FALSE(Shell_NotifyIconW(NIM_ADD, &again));
    SendMessageW(tray, taskbarCreated, 0, 0);
    EXPECT_TRUE(ShellHoldsIcon(tray));
    EXPECT_TRUE(Main().trayIcon_.Added());
    ASSERT_TRUE(RemoveIcon(tray));
    EXPECT_FALSE(ShellHoldsIcon(tray)) << "a second copy of the icon was added";
    SendMessageW(tray, taskbarCreated, 0, 0);  // back, for the destructor to remove
    EXPECT_TRUE(ShellHoldsIcon(tray));
    EXPECT_EQ(SendMessageW(tray, WM_QUERYENDSESSION, 0, 0), TRUE);
}

// The box is modal to the whole program: the main window, the settings window and
// every other window of the program are disabled while it is open, and enabled again
// after it.
TEST_F(CommandsTest, ErrorBoxDisablesEveryWindowOfTheProgram) {
    ui::Application& app = ui::Application::Instance();
    form_->CreateSettingsWindow();
    form_->ShowSettingsWindow();
    ui::Form other;
    other.CreateHandle(420, 80, 200, 150, "other");
    other.Show();
    const std::map<HWND, bool> before = ThreadWindows();
    ASSERT_TRUE(Main().settingsWindow_->Visible());
    std::vector<HWND> program{app.Handle(),   form_->Handle(),           Main().settingsWindow_->Handle(),
                              other.Handle(), Main().trayIcon_.Handle(), Main().slideTimer_.Handle()};
    for (HWND w : program) {
        ASSERT_TRUE(before.count(w));
        ASSERT_TRUE(before.at(w));
    }
    std::map<HWND, bool> during;
    app.SetErrorBox([&](const std::string&, const std::string&) { during = ThreadWindows(); });
    ListOnly(*form_, {pictureDir_.Path() + "\\gone.bmp"});
    Main().slideshow_.SetCountdown(1);
    SendMessageW(Main().slideTimer_.Handle(), WM_TIMER, ui::Timer::kTimerId,
                 0);  // a change that fails, as a tick comes
    InstallErrorBoxRecorder();
    ASSERT_FALSE(during.empty()) << "no box";
    for (HWND w : program) EXPECT_FALSE(during.at(w)) << w;
    for (const auto& [window, enabled] : during) EXPECT_FALSE(enabled) << window;
    EXPECT_EQ(ThreadWindows(), before);
}

// Ending in full screen stores the full-screen geometry, which the next start opens
// as a windowed tool window.
TEST_F(CommandsTest, ExitInFullScreenStoresTheFullScreenGeometry) {
    DoubleClick(50, 50);
    ASSERT_FALSE(form_->Windowed());
    int left = form_->Left(), top = form_->Top();
    int width = form_->ClientWidth(), height = form_->ClientHeight();
    Destroy();
    settings::IniFile ini(settings::SettingsFilePath());
    EXPECT_EQ(ini.ReadString("WindowPosition", "Left"), std::to_string(left));
    EXPECT_EQ(ini.ReadString("WindowPosition", "Top"), std::to_string(top));
    EXPECT_EQ(ini.ReadString("WindowSize", "Width"), std::to_string(width));
    EXPECT_EQ(ini.ReadString("WindowSize", "Height"), std::to_string(height));

    MainWindow& next = Build();
    EXPECT_TRUE(next.Windowed());
    EXPECT_EQ(next.GetBorderStyle(), ui::BorderStyle::SizeToolWin);
    EXPECT_EQ(next.Left(), left);
    EXPECT_EQ(next.ClientWidth(), width);
}

// After a failed first load the saved geometry is zero: leaving full screen puts the
// window at 0,0 with the smallest size the system allows.
TEST_F(CommandsTest, LeavingFullScreenAfterAFailedLoadGoesToTheOrigin) {
    Destroy();
    RemoveSettings();
    Build().Show();
    DoubleClick(50, 50);
    DoubleClick(50, 50);
    EXPECT_TRUE(form_->Windowed());
    EXPECT_EQ(form_->Left(), 0);
    EXPECT_EQ(form_->Top(), 0);
    EXPECT_LT(form_->ClientWidth(), 280);
    EXPECT_LT(form_->ClientHeight(), 245);
}

// A change shows the window without taking the focus from the program the user is
// typing in; while the application is minimized it shows nothing, and the restore
// shows what the change asked for.
TEST_F(CommandsTest, ChangeNeverTakesTheFocus) {
    ui::Form other("другая программа", 200, 100);
    other.Show();
    SetForegroundWindow(other.Handle());
    SetActiveWindow(other.Handle());
    PumpMessagesFor(50);
    ASSERT_EQ(GetActiveWindow(), other.Handle());
    form_->Hide();
    EXPECT_TRUE(Changed([&] { TrayAction(WM_LBUTTONUP); }));
    EXPECT_TRUE(form_->Visible());
    EXPECT_EQ(GetActiveWindow(), other.Handle());
    EXPECT_EQ(GetFocus(), other.Handle());
}

TEST_F(CommandsTest, ChangeWhileMinimizedWaitsForTheRestore) {
    ui::Application& app = ui::Application::Instance();
    struct Case {
        const char* what;
        bool desktopMode;
        bool shownAtRestore;
    } cases[] = {{"window mode", false, true}, {"desktop mode", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form_->Show();
        SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(app.Minimized());
        ASSERT_FALSE(form_->Visible());
        form_->SetDesktopMode(c.desktopMode);
        // The desktop-mode change reaches the real wallpaper: restored when the test ends.
        EXPECT_TRUE(Changed([&] { TrayAction(WM_LBUTTONUP); }));
        EXPECT_FALSE(form_->Visible());
        SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(app.Minimized());
        EXPECT_EQ(form_->Visible(), c.shownAtRestore);
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    }
    form_->SetDesktopMode(false);
}

// A window hidden by a change in desktop mode stays hidden when the application
// comes back from a minimize: the restore shows only what the minimize hid.
TEST_F(CommandsTest, RestoreShowsOnlyWhatTheMinimizeHid) {
    ui::Application& app = ui::Application::Instance();
    form_->Hide();
    SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(form_->Visible());
    form_->Show();
    SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(form_->Visible());
}

// A right click on the caption opens the system's window menu, as on any window;
// only a right click on the picture is "next".
TEST_F(CommandsTest, RightClickOnTheCaptionOpensTheWindowMenu) {
    RECT window, client;
    GetWindowRect(form_->Handle(), &window);
    GetClientRect(form_->Handle(), &client);
    POINT origin{0, 0};
    ClientToScreen(form_->Handle(), &origin);
    ASSERT_GT(origin.y, window.top + 2) << "the window has no caption";
    const POINT caption{(window.left + window.right) / 2, (window.top + origin.y) / 2};
    ASSERT_EQ(SendMessageW(form_->Handle(), WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
    bool changed = true;
    const bool menuSeen = WhileMenuOpen(
        [&] {
            changed = Changed([&] {
                SendMessageW(form_->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form_->Handle()),
                             MAKELPARAM(caption.x, caption.y));
            });
        },
        [](HMENU) {});
    EXPECT_FALSE(changed);
    EXPECT_TRUE(menuSeen);
    // The picture's own right click is still "next".
    EXPECT_TRUE(Changed([&] { RightClick(150, 150); }));
}

}  // namespace
}  // namespace testing_support
