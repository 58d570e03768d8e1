// Window commands and the tray icon, driven by the messages the system sends.
#include <gtest/gtest.h>

#include "base/text.h"
#include "main_window_fixture.h"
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
        form_->OnShow = [this] {
            ++shows_;
            form_->OnShown();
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
    EXPECT_FALSE(form_->windowed_);
    EXPECT_EQ(form_->GetBorderStyle(), ui::BorderStyle::None);
    EXPECT_EQ(form_->GetWindowState(), ui::WindowState::Maximized);
    EXPECT_EQ(GetWindowLongPtrW(form_->Handle(), GWL_STYLE) & WS_CAPTION, 0);
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    EXPECT_GE(form_->Width(), screen.right / 2);
    EXPECT_EQ(form_->pictureView_.Width(), form_->ClientWidth());  // the view follows
    EXPECT_EQ(shows_, 1);

    DoubleClick(50, 50);
    EXPECT_TRUE(form_->windowed_);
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
    form_->countdown_ = 2;
    SendMouse(WM_LBUTTONDOWN, 5, 30, MK_LBUTTON);  // the pause button at 0,24
    SendMouse(WM_LBUTTONUP, 5, 30);
    EXPECT_FALSE(form_->slideTimer_.Enabled());
    EXPECT_EQ(form_->pauseLabel_.Caption(), "Пауза");
    EXPECT_EQ(form_->pauseLabel_.FontColor(), RGB(255, 128, 0));
    EXPECT_EQ(form_->pauseButton_.Hint(), "Пауза");
    PumpMessagesFor(1300);  // no ticks arrive while paused
    EXPECT_EQ(form_->countdown_, 2);

    // A right click still changes the picture, and the pause stays.
    EXPECT_TRUE(Changed([&] { RightClick(150, 150); }));
    EXPECT_FALSE(form_->slideTimer_.Enabled());
    EXPECT_EQ(form_->pauseLabel_.Caption(), "Пауза");
    EXPECT_EQ(form_->countdown_, 2);

    form_->pauseButton_.Click();
    EXPECT_TRUE(form_->slideTimer_.Enabled());
    EXPECT_EQ(form_->pauseLabel_.Caption(), "");
    EXPECT_EQ(form_->countdown_, 2);
}

TEST_F(CommandsTest, PictureRightClickShowsNextButKeyboardMenuKeyDoesNot) {
    EXPECT_TRUE(Changed([&] { RightClick(150, 150); }));
    EXPECT_FALSE(Changed([&] { SendMessageW(form_->Handle(), WM_CONTEXTMENU, 0, -1); }));
    EXPECT_FALSE(Changed([&] { SendMouse(WM_LBUTTONDOWN, 150, 150, MK_LBUTTON); SendMouse(WM_LBUTTONUP, 150, 150); }));
}

// Over a button or the pause label, clicks do not reach the picture.
TEST_F(CommandsTest, ButtonsAndLabelShieldThePicture) {
    form_->pauseButton_.Click();  // the label now shows its text
    form_->pauseButton_.Click();
    form_->pauseLabel_.SetCaption("Пауза");
    struct Spot {
        const char* what;
        int x, y;
    } spots[] = {{"folder button", 10, 12}, {"settings button", 40, 10}, {"pause button", 10, 35}, {"label", 3, 5}};
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.what);
        EXPECT_FALSE(Changed([&] { RightClick(s.x, s.y); }));
        bool windowed = form_->windowed_;
        SendMouse(WM_LBUTTONDBLCLK, s.x, s.y, MK_LBUTTON);
        SendMouse(WM_LBUTTONUP, s.x, s.y);
        EXPECT_EQ(form_->windowed_, windowed);
        EXPECT_EQ(form_->GetBorderStyle(), ui::BorderStyle::SizeToolWin);
    }
}

TEST_F(CommandsTest, TrayMouseActions) {
    ui::Application& app = ui::Application::Instance();
    int menus = 0;
    form_->trayMenu_.OnOpened = [&](HMENU menu) {
        ++menus;
        EXPECT_EQ(GetMenuItemCount(menu), 2);
        wchar_t text[32];
        GetMenuStringW(menu, 0, text, 32, MF_BYPOSITION);
        EXPECT_EQ(base::Narrow(text), "Настройки");
        GetMenuStringW(menu, 1, text, 32, MF_BYPOSITION);
        EXPECT_EQ(base::Narrow(text), "Выход");
        EndMenu();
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
        menus = 0;
        EXPECT_EQ(Changed([&] { TrayAction(c.action); }), c.changes);
        EXPECT_EQ(IsWindowVisible(app.Handle()) != FALSE, c.restores);  // the taskbar entry
        EXPECT_EQ(menus, c.menu ? 1 : 0);
    }
    EXPECT_EQ(form_->countdown_, 120);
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
    ASSERT_EQ(form_->settingsWindow_, nullptr);
    form_->settingsItem_.OnClick();
    form_->settingsButton_.Click();
    EXPECT_TRUE(form_->Visible());
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
}

TEST_F(CommandsTest, ExitItemEndsTheApplication) {
    ui::Application& app = ui::Application::Instance();
    app.ResetTerminated();
    form_->exitItem_.OnClick();
    EXPECT_TRUE(app.Terminated());
}

TEST_F(CommandsTest, TrayIconAddsItselfAgainWhenTheShellRestarts) {
    ASSERT_TRUE(form_->trayIcon_.Added());
    SendMessageW(form_->trayIcon_.Handle(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(form_->trayIcon_.Added());
    EXPECT_EQ(SendMessageW(form_->trayIcon_.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// Ending in full screen stores the full-screen geometry, which the next start opens
// as a windowed tool window.
TEST_F(CommandsTest, ExitInFullScreenStoresTheFullScreenGeometry) {
    DoubleClick(50, 50);
    ASSERT_FALSE(form_->windowed_);
    int left = form_->Left(), top = form_->Top();
    int width = form_->ClientWidth(), height = form_->ClientHeight();
    Destroy();
    settings::IniFile ini(settings::SettingsFilePath());
    EXPECT_EQ(ini.ReadString("WindowPosition", "Left"), std::to_string(left));
    EXPECT_EQ(ini.ReadString("WindowPosition", "Top"), std::to_string(top));
    EXPECT_EQ(ini.ReadString("WindowSize", "Width"), std::to_string(width));
    EXPECT_EQ(ini.ReadString("WindowSize", "Height"), std::to_string(height));

    MainWindow& next = Build();
    EXPECT_TRUE(next.windowed_);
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
    EXPECT_TRUE(form_->windowed_);
    EXPECT_EQ(form_->Left(), 0);
    EXPECT_EQ(form_->Top(), 0);
    EXPECT_LT(form_->ClientWidth(), 280);
    EXPECT_LT(form_->ClientHeight(), 245);
}

}  // namespace
}  // namespace testing_support
