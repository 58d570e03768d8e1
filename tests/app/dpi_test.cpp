// The program at the DPI the run was started with (96, or 120 and 144 through
// tests/app/at_dpi.sh, which sets Wine's "LogPixels" before the process starts). This
// executable carries the program's own manifest, so it is DPI-aware as the program is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/behaviour_window.h"
#include "app/settings_window.h"
#include "base/handles.h"
#include "base/text.h"
#include "app/tray_picture.h"
#include "main_window_fixture.h"
#include "ui/dpi.h"
#include "ui/font.h"

namespace testing_support {
namespace {

// The DPI the run asked for; 96 when started plainly.
int ExpectedDpi() {
    const char* dpi = std::getenv("ZORVANE_DPI");
    return dpi ? std::atoi(dpi) : ui::kDesignDpi;
}

ui::Bounds Scaled(const ui::Bounds& b, int dpi) {
    return {ui::ScaleToDpi(b.left, dpi), ui::ScaleToDpi(b.top, dpi), ui::ScaleToDpi(b.width, dpi),
            ui::ScaleToDpi(b.height, dpi)};
}

void ExpectBounds(const ui::Bounds& actual, const ui::Bounds& expected, const std::string& what) {
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.width, expected.width) << what;
    EXPECT_EQ(actual.height, expected.height) << what;
}

class DpiTest : public MainWindowTest {
protected:
    MainWindow& BuildShown() {
        WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
        MainWindow& f = Build();
        f.CreateSettingsWindow();
        return f;
    }

    // The settings window's controls at their designed bounds (96-DPI pixels).
    struct Designed {
        const char* what;
        ui::ChildControl& control;
        ui::Bounds bounds;
    };
    std::vector<Designed> SettingsDesign(app::SettingsWindow& w) {
        return {{"group", Parts(w).imageGroup_, {1, 1, 249, 248}},
                {"proportional", Parts(w).proportionalBox_, {8, 16, 129, 17}},
                {"centre", Parts(w).centerBox_, {8, 37, 97, 17}},
                {"incremental", Parts(w).incrementalBox_, {8, 58, 233, 17}},
                {"picture bevel", Parts(w).pictureBevel_, {0, 80, 249, 1}},
                {"desktop", Parts(w).desktopBox_, {8, 82, 201, 17}},
                {"restore", Parts(w).restoreBox_, {8, 106, 201, 17}},
                {"real size", Parts(w).realSizeBox_, {8, 128, 129, 17}},
                {"wallpaper bevel", Parts(w).wallpaperBevel_, {0, 149, 249, 1}},
                {"interval", Parts(w).intervalEdit_, {8, 168, 41, 21}},
                {"home link", Parts(w).homeLink_, {96, 166, 121, 17}},
                {"blog link", Parts(w).blogLink_, {96, 182, 145, 21}},
                {"stay on top", Parts(w).stayOnTopBox_, {8, 196, 233, 17}},
                {"autostart", Parts(w).autostartBox_, {8, 220, 129, 17}},
                {"apply", Parts(w).applyButton_, {160, 223, 75, 17}}};
    }

    // Every designed place of both windows at a DPI: the main window's buttons and
    // pause label, the settings window's client area, controls, label and fonts.
    void ExpectLayoutAt(int dpi) {
        MainWindow& f = *form_;
        ASSERT_EQ(f.Dpi(), dpi);
        struct Drawn {
            const char* what;
            const ui::PaintedControl& control;
            ui::Bounds bounds;
        } drawn[] = {{"folder button", Parts(f).folderButton_, {0, 0, 23, 22}},
                     {"settings button", Parts(f).settingsButton_, {32, 0, 23, 22}},
                     {"pause button", Parts(f).pauseButton_, {0, 24, 23, 22}}};
        for (const Drawn& d : drawn)
            ExpectBounds({d.control.Left(), d.control.Top(), d.control.Width(), d.control.Height()},
                         Scaled(d.bounds, dpi), d.what);
        const SIZE pause = ui::TextExtent("Пауза", ui::DefaultFont(dpi));
        EXPECT_EQ(Parts(f).pauseLabel_.Left(), ui::ScaleToDpi(1, dpi));
        EXPECT_EQ(Parts(f).pauseLabel_.Top(), 0);
        if (Parts(f).pauseLabel_.Caption() == "Пауза") {
            EXPECT_EQ(Parts(f).pauseLabel_.Width(), pause.cx);
            EXPECT_EQ(Parts(f).pauseLabel_.Height(), pause.cy);
        }

        app::SettingsWindow& w = *Parts(f).settingsWindow_;
        ASSERT_EQ(w.Dpi(), dpi);
        EXPECT_EQ(w.ClientWidth(), ui::ScaleToDpi(252, dpi));
        EXPECT_EQ(w.ClientHeight(), ui::ScaleToDpi(251, dpi));
        LOGFONTW formFont{};
        GetObjectW(ui::DefaultFont(dpi), sizeof formFont, &formFont);
        for (const Designed& d : SettingsDesign(w)) {
            ExpectBounds(d.control.GetBounds(), Scaled(d.bounds, dpi), d.what);
            LOGFONTW font{};
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(d.control.Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
            EXPECT_EQ(font.lfHeight, formFont.lfHeight) << d.what;
        }
        ui::Bounds label = Parts(w).intervalEdit_.Label().GetBounds();
        EXPECT_EQ(label.left, ui::ScaleToDpi(8, dpi));
        EXPECT_EQ(label.top + label.height + ui::ScaleToDpi(3, dpi), ui::ScaleToDpi(168, dpi));
        EXPECT_EQ(label.height, ui::TextExtent("Интервал", ui::DefaultFont(dpi)).cy);
    }

    // What the system sends a window whose DPI changes, with the rectangle it suggests.
    static void ChangeDpi(HWND window, int dpi) {
        RECT r;
        GetWindowRect(window, &r);
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
    }
};

TEST_F(DpiTest, TheProgramRunsAtTheScreensDpi) {
    MainWindow& f = BuildShown();
    EXPECT_EQ(ui::SystemDpi(), ExpectedDpi());
    EXPECT_EQ(f.Dpi(), ExpectedDpi()) << "the manifest's awareness is not in force";
    // The tray picture at the system's small icon size: 16, 20 or 24 pixels.
    const int trayPixels = ui::ScaleToDpi(16, ExpectedDpi());
    EXPECT_EQ(app::TrayPictureSize(), trayPixels);
    EXPECT_EQ(Parts(f).trayImages_.ImageSize().cx, trayPixels);
    EXPECT_EQ(Parts(f).trayImages_.ImageSize().cy, trayPixels);
}

TEST_F(DpiTest, DesignedLayoutIsScaledByTheDpi) {
    MainWindow& f = BuildShown();
    f.TogglePause();  // the label shows its text
    ExpectLayoutAt(ExpectedDpi());
}

// The system moves a window to a monitor of another scale: both windows lay out
// again at the new DPI, and back.
TEST_F(DpiTest, ChangeOfDpiLaysTheWindowsOutAgain) {
    MainWindow& f = BuildShown();
    f.TogglePause();
    const int dpi = ExpectedDpi();
    // Larger steps would make the settings window taller than the virtual desktop.
    for (int next : {dpi * 3 / 2, dpi + 24, dpi}) {
        SCOPED_TRACE("DPI " + std::to_string(next));
        ChangeDpi(f.Handle(), next);
        ChangeDpi(Parts(f).settingsWindow_->Handle(), next);
        ExpectLayoutAt(next);
    }
}

// Stored values are 96-DPI units: shown scaled, and a start and an exit at any DPI
// write them back unchanged, odd values included.
TEST_F(DpiTest, StoredGeometryKeepsItsMeaningAndSurvivesARoundTrip) {
    std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
    const char* stored[][3] = {{"WindowPosition", "Left", "101"},
                               {"WindowPosition", "Top", "83"},
                               {"WindowSize", "Height", "199"},
                               {"WindowSize", "Width", "301"}};
    for (SettingLine& line : lines)
        for (const auto& s : stored)
            if (line.key == s[1]) line.value = s[2];
    WriteSettings(lines);
    MainWindow& f = Build();
    const int dpi = ExpectedDpi();
    EXPECT_EQ(f.Left(), ui::ScaleToDpi(101, dpi));
    EXPECT_EQ(f.Top(), ui::ScaleToDpi(83, dpi));
    EXPECT_EQ(f.ClientHeight(), ui::ScaleToDpi(199, dpi));
    EXPECT_EQ(f.ClientWidth(), ui::ScaleToDpi(301, dpi));
    Destroy();
    settings::IniFile ini(settings::SettingsFilePath());
    for (const auto& s : stored) EXPECT_EQ(ini.ReadString(s[0], s[1]), s[2]) << s[1];
}

TEST_F(DpiTest, FullScreenCoversTheMonitorTheWindowIsOn) {
    MainWindow& f = BuildShown();
    f.Show();
    f.ToggleFullScreen();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(f.Handle(), MONITOR_DEFAULTTONEAREST), &monitor));
    RECT window;
    GetWindowRect(f.Handle(), &window);
    EXPECT_TRUE(EqualRect(&window, &monitor.rcMonitor))
        << window.left << "," << window.top << "," << window.right << "," << window.bottom;
    EXPECT_EQ(Parts(f).pictureView_.Width(), monitor.rcMonitor.right - monitor.rcMonitor.left);
    f.ToggleFullScreen();
}

// The family a font comes from. The face name a DC reports is the name asked for when
// it is a substitute ("MS Shell Dlg 2"); the outline metrics name the real family.
std::wstring FamilyOf(HFONT font) {
    base::WindowDc screen(nullptr);
    HDC dc = screen.Get();
    const base::SelectedObject selected(dc, font);
    std::wstring family;
    if (UINT size = GetOutlineTextMetricsW(dc, 0, nullptr)) {
        std::vector<char> buffer(size);
        auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        if (GetOutlineTextMetricsW(dc, size, metrics))
            family = reinterpret_cast<const wchar_t*>(buffer.data() +
                                                      reinterpret_cast<std::uintptr_t>(metrics->otmpFamilyName));
    }
    return family;
}

// What a captioned control needs besides its text, at a DPI: a check box's or radio
// button's glyph and the gap after it, a push button's edges, a group box's frame on
// both sides of its title, an edit's margins. -1 for a control without a caption to measure.
int CaptionOverhead(HWND control, int dpi) {
    wchar_t className[32] = {};
    GetClassNameW(control, className, 32);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    if (lstrcmpiW(className, L"Edit") == 0) {
        const LRESULT margins = SendMessageW(control, EM_GETMARGINS, 0, 0);
        return LOWORD(margins) + HIWORD(margins);
    }
    if (lstrcmpiW(className, L"Button") != 0) return -1;
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return ui::ScaleToDpi(13, dpi) + ui::ScaleToDpi(4, dpi);
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return 2 * ui::ScaleToDpi(3, dpi);
    case BS_GROUPBOX: return 2 * ui::ScaleToDpi(8, dpi);
    default: return -1;
    }
}

// Every caption of the settings and behaviour windows, measured in the font the control
// shows, fits the control it was designed in.
TEST_F(DpiTest, EveryCaptionFitsItsDesignedBox) {
    MainWindow& f = BuildShown();
    const int dpi = Parts(f).settingsWindow_->Dpi();
    const std::wstring family = FamilyOf(ui::DefaultFont(dpi));
    if (family != L"MS Sans Serif" && family != L"Tahoma")
        GTEST_SKIP() << "neither MS Sans Serif nor Tahoma is installed (the system gives " << base::Narrow(family)
                     << "): tools/setup.sh installs Wine's fonts";
    // The designed height, or a little less where the face in use is wider than the
    // designed one.
    LOGFONTW font{};
    GetObjectW(ui::DefaultFont(dpi), sizeof font, &font);
    EXPECT_LE(-font.lfHeight, ui::ScaleToDpi(11, dpi));
    EXPECT_GE(-font.lfHeight * 4, ui::ScaleToDpi(11, dpi) * 3);

    int measured = 0;
    for (HWND form : {Parts(f).settingsWindow_->Handle(), Parts(f).behaviourWindow_->Handle()}) {
        std::vector<HWND> controls;
        EnumChildWindows(
            form,
            [](HWND child, LPARAM list) {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&controls));
        for (HWND control : controls) {
            const int overhead = CaptionOverhead(control, dpi);
            wchar_t text[256] = {};
            const int length = GetWindowTextW(control, text, 256);
            if (overhead < 0 || length == 0) continue;
            base::WindowDc dc(control);
            const base::SelectedObject font(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
            SIZE extent{};
            GetTextExtentPoint32W(dc.Get(), text, length, &extent);
            RECT client;
            GetClientRect(control, &client);
            EXPECT_LE(overhead + extent.cx, client.right) << base::Narrow(text);
            ++measured;
        }
    }
    // Both windows' captions were there to measure: 8 boxes, 2 buttons, the group's
    // title and the two links of the settings window, and the behaviour window's.
    EXPECT_GE(measured, 13);
    // The pause label is sized to its text: it must stay clear of the pause button's
    // row below it.
    f.TogglePause();
    EXPECT_LE(Parts(f).pauseLabel_.Top() + Parts(f).pauseLabel_.Height(), Parts(f).pauseButton_.Top());
}

// The name the system's hot-key control shows for a combination: the modifiers' and
// the key's names as the keyboard layout gives them, joined by " + ".
std::wstring HotkeyControlText(std::initializer_list<UINT> keys, bool extended) {
    std::wstring text;
    for (UINT key : keys) {
        LONG code = static_cast<LONG>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC) << 16);
        if (extended && key == *(keys.end() - 1)) code |= 1 << 24;
        wchar_t name[64] = {};
        GetKeyNameTextW(code, name, 64);
        text += (text.empty() ? L"" : L" + ") + std::wstring(name);
    }
    return text;
}

// The behaviour window's rows of hot-key controls: each name ends before its control,
// stands on the control's row, every control inside the group box with room for the
// combinations' names, the rows one below the other, the line naming taken
// combinations below them and above the next box, all scaled by the DPI.
TEST_F(DpiTest, TheOptionsWindowsHotkeyRowsFit) {
    MainWindow& f = BuildShown();
    app::BehaviourWindow& w = *Parts(f).behaviourWindow_;
    const BehaviourWindowParts o = Parts(w);
    const int dpi = w.Dpi();
    ASSERT_EQ(dpi, ExpectedDpi());
    EXPECT_EQ(w.ClientWidth(), ui::ScaleToDpi(252, dpi));
    EXPECT_EQ(w.ClientHeight(), ui::ScaleToDpi(361, dpi));
    const int groupWidth = o.group_.GetBounds().width;
    struct Row {
        const char* name;
        ui::StaticText& label;
        ui::HotkeyEdit& edit;
        ui::Bounds designed;
    } rows[] = {{"Следующая", o.nextKeyLabel_, o.nextKeyEdit_, {100, 56, 141, 21}},
                {"Предыдущая", o.previousKeyLabel_, o.previousKeyEdit_, {100, 80, 141, 21}},
                {"Пауза", o.pauseKeyLabel_, o.pauseKeyEdit_, {100, 104, 141, 21}}};
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(o.nextKeyEdit_.Handle(), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    base::WindowDc dc(o.nextKeyEdit_.Handle());
    const base::SelectedObject selected(dc.Get(), font);
    int lastBottom = o.hotkeysBox_.GetBounds().top + o.hotkeysBox_.GetBounds().height;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.label.Text(), r.name);
        const ui::Bounds label = r.label.GetBounds(), edit = r.edit.GetBounds();
        ExpectBounds(edit, Scaled(r.designed, dpi), r.name);
        EXPECT_EQ(label.width, ui::TextExtent(r.name, ui::DefaultFont(dpi)).cx);
        EXPECT_LE(label.left + label.width + ui::ScaleToDpi(4, dpi), edit.left);
        EXPECT_GE(label.top, edit.top);
        EXPECT_LE(label.top + label.height, edit.top + edit.height);
        EXPECT_LE(edit.left + edit.width, groupWidth - ui::ScaleToDpi(4, dpi));
        EXPECT_GE(edit.top, lastBottom);
        lastBottom = edit.top + edit.height;
        // The defaults' names, and a long one, fit the control's client area with
        // room for its border.
        RECT client;
        GetClientRect(r.edit.Handle(), &client);
        for (const std::wstring& text : {HotkeyControlText({VK_CONTROL, VK_MENU, VK_RIGHT}, true),
                                         HotkeyControlText({VK_CONTROL, VK_MENU, VK_PAUSE}, false),
                                         HotkeyControlText({VK_CONTROL, VK_MENU, VK_SHIFT, VK_F12}, false)}) {
            SIZE extent{};
            GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
            EXPECT_LE(extent.cx + ui::ScaleToDpi(4, dpi), client.right) << base::Narrow(text);
        }
    }
    // Every combination taken at once still fits on its line, below the rows.
    o.hotkeysTakenText_.SetCaption("Занято другой программой:");
    o.hotkeysTakenNames_.SetCaption("Ctrl+Alt+Вправо, Ctrl+Alt+Влево, Ctrl+Alt+Pause");
    for (ui::StaticText* text : {&o.hotkeysTakenText_, &o.hotkeysTakenNames_}) {
        const ui::Bounds b = text->GetBounds();
        EXPECT_LE(b.left + b.width, groupWidth - ui::ScaleToDpi(2, dpi)) << text->Text();
        EXPECT_GE(b.top, lastBottom) << text->Text();
        lastBottom = b.top + b.height;
    }
    EXPECT_LE(lastBottom, o.watchFolderBox_.GetBounds().top);
}

}  // namespace
}  // namespace testing_support
