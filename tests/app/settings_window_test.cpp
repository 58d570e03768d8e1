// The settings window on the real main window, in-process: real child controls driven
// by the messages the system sends, the real settings file and the real registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_window.h"
#include "base/text.h"
#include "main_window_fixture.h"
#include "registry.h"
#include "settings/autostart.h"
#include "ui/font.h"

namespace testing_support {
namespace {

using app::SettingsWindow;

bool TopMost(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// ---- the registry ----------------------------------------------------------------

// Every value of root\Run, by name.
std::map<std::string, RegistryValue> RunValues(HKEY root) { return ReadRegistryValues(root, settings::kRunKey); }

std::optional<RegistryValue> AutostartEntry(HKEY root) {
    return ReadRegistryValue(root, settings::kRunKey, settings::kAutostartValue);
}

void SetRunValue(HKEY root, const std::string& name, const std::string& text) {
    WriteRegistryValue(root, settings::kRunKey, name, TextValue(text));
}

void DeleteRunValue(HKEY root, const std::string& name) { DeleteRegistryValue(root, settings::kRunKey, name); }

// The entry the running executable gets: its full path in quotes, with one zero.
RegistryValue ExpectedEntry() { return TextValue("\"" + ExePath() + "\""); }

// The user's wallpaper value set for a test, put back afterwards.
class DesktopWallpaper {
public:
    explicit DesktopWallpaper(const std::string& path) : old_(ReadDesktopValue("Wallpaper")) {
        WriteDesktopValue("Wallpaper", TextValue(path));
    }
    ~DesktopWallpaper() { WriteDesktopValue("Wallpaper", old_); }
    DesktopWallpaper(const DesktopWallpaper&) = delete;
    DesktopWallpaper& operator=(const DesktopWallpaper&) = delete;

private:
    std::optional<RegistryValue> old_;
};

// ---- settings files --------------------------------------------------------------

const char* const kFlagKeys[] = {"Proportional", "Center", "IncrementalDisplay", "StayOnTop", "desktop",
                                 "restore",      "strech"};

// The eight "Image" keys in the order Apply writes them, every flag with the same
// text, then [autorun] on unless it is left out.
std::vector<SettingLine> StoredOptions(const std::string& flag, const std::string& interval,
                                       std::optional<std::string> autorun) {
    std::vector<SettingLine> lines;
    for (const char* key : kFlagKeys) lines.push_back({"Image", key, flag});
    lines.push_back({"Image", "Interval", interval});
    if (autorun) lines.push_back({"autorun", "on", *autorun});
    return lines;
}

std::vector<SettingLine> WithValue(std::vector<SettingLine> lines, const std::string& key, const std::string& value) {
    for (SettingLine& l : lines)
        if (l.key == key) l.value = value;
    return lines;
}

std::string Stored(const std::string& section, const std::string& key) {
    return settings::IniFile(settings::SettingsFilePath()).ReadString(section, key);
}

// ---- the fixture -----------------------------------------------------------------

// A shell call as the link made it.
struct ShellCall {
    HWND owner;
    std::string verb, file;
    bool parameters, directory;  // whether each was given
    INT show;
};

class SettingsWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        Restart(FullSettings(pictureDir_.Path() + "\\"));
        app::SetShellExecute(
            [this](HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
                shellCalls_.push_back({owner, verb, file, parameters != nullptr, directory != nullptr, show});
                return reinterpret_cast<HINSTANCE>(42);
            });
    }
    void TearDown() override {
        Destroy();
        app::SetShellExecute(nullptr);
        ClearAutostart();
    }

    // A new run: the main window started from this file, then the settings window
    // made as the start-up makes it; no autostart entry anywhere.
    void Restart(const std::vector<SettingLine>& file) {
        Destroy();
        ClearAutostart();
        WriteSettings(file);
        Build();
        // No change falls due while a test runs; the countdown is the test's to read.
        Main().slideTimer_.SetEnabled(false);
        form_->Show();
        form_->CreateSettingsWindow();
        window_ = Main().settingsWindow_.get();
        handlersRun_.clear();
        PumpMessagesFor(30);
    }
    // The stored folder, position and size, then the given options.
    std::vector<SettingLine> WithGeometry(const std::vector<SettingLine>& options) const {
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        lines.resize(5);
        lines.insert(lines.end(), options.begin(), options.end());
        return lines;
    }
    bool Ran(const std::string& handler) const {
        return std::find(handlersRun_.begin(), handlersRun_.end(), handler) != handlersRun_.end();
    }

    static void ClearAutostart() {
        DeleteRunValue(HKEY_LOCAL_MACHINE, settings::kAutostartValue);
        DeleteRunValue(HKEY_CURRENT_USER, settings::kAutostartValue);
    }

    // The boxes that have a handler, by the name the tests give them.
    std::vector<std::pair<std::string, ui::CheckBox*>> HandledBoxes() {
        SettingsWindow& w = *window_;
        return {{"proportional", &Parts(w).proportionalBox_}, {"center", &Parts(w).centerBox_},
                {"incremental", &Parts(w).incrementalBox_},   {"stayOnTop", &Parts(w).stayOnTopBox_},
                {"autostart", &Parts(w).autostartBox_},       {"desktop", &Parts(w).desktopBox_}};
    }
    // From now on every handler run is noted in handlersRun_, then runs as before.
    void RecordHandlers() {
        for (auto& [name, box] : HandledBoxes()) {
            ui::NotifyEvent original = box->OnClick;
            box->OnClick = [this, name = name, original] {
                handlersRun_.push_back(name);
                original();
            };
        }
    }

    // The settings command, as the settings button and the tray menu give it.
    void ShowSettings() {
        form_->ShowSettingsWindow();
        PumpMessagesFor(30);
    }
    // The window's close button.
    void CloseSettings() {
        SendMessageW(window_->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        PumpMessagesFor(20);
    }
    static void Click(ui::ChildControl& control) { SendMessageW(control.Handle(), BM_CLICK, 0, 0); }
    // Types into an edit as the keyboard does, over the whole text.
    static void Type(ui::Edit& edit, const std::string& text) {
        edit.SetFocus();
        SendMessageW(edit.Handle(), EM_SETSEL, 0, -1);
        SendMessageW(edit.Handle(), WM_CHAR, VK_BACK, 1);
        for (wchar_t c : base::Widen(text)) SendMessageW(edit.Handle(), WM_CHAR, c, 1);
    }

    SettingsWindow* window_ = nullptr;
    std::vector<std::string> handlersRun_;
    std::vector<ShellCall> shellCalls_;
};

// ---- layout ----------------------------------------------------------------------

TEST_F(SettingsWindowTest, LayoutAsDesigned) {
    SettingsWindow& w = *window_;
    EXPECT_FALSE(w.Visible());
    EXPECT_EQ(w.Caption(), "Настройки");
    EXPECT_EQ(w.ClientWidth(), 252);
    EXPECT_EQ(w.ClientHeight(), 251);
    EXPECT_EQ(w.GetBorderStyle(), ui::BorderStyle::ToolWindow);
    LONG_PTR style = GetWindowLongPtrW(w.Handle(), GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(w.Handle(), GWL_EXSTYLE);
    EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);  // fixed, only a close button
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_EQ(w.Color(), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(ui::Application::Instance().MainForm(), static_cast<ui::Form*>(&w));
    wchar_t caption[64];
    GetWindowTextW(w.Handle(), caption, 64);
    EXPECT_STREQ(caption, L"Настройки");

    // The group box fills the window.
    EXPECT_EQ(GetParent(Parts(w).imageGroup_.Handle()), w.Handle());
    ui::Bounds group = Parts(w).imageGroup_.GetBounds();
    EXPECT_EQ((std::vector<int>{group.left, group.top, group.width, group.height}), (std::vector<int>{1, 1, 249, 248}));
    EXPECT_EQ(Parts(w).imageGroup_.Text(), "Изображение");

    enum Kind { Check, Push, Bevel, Edit, Link, Label };
    struct Row {
        const char* name;
        ui::ChildControl* control;
        Kind kind;
        ui::Bounds bounds;
        std::string text;
        bool enabled, checked;
        int tabOrder;  // -1: takes no focus
    } rows[] = {
        {"proportional", &Parts(w).proportionalBox_, Check, {8, 16, 129, 17}, "Сохранять пропорции", true, false, 0},
        {"center", &Parts(w).centerBox_, Check, {8, 37, 97, 17}, "По центру", false, false, 5},
        {"incremental",
         &Parts(w).incrementalBox_,
         Check,
         {8, 58, 233, 17},
         "Загружать частями (больших  картинок)",
         true,
         false,
         1},
        {"picture bevel", &Parts(w).pictureBevel_, Bevel, {0, 80, 249, 1}, "", true, false, -1},
        {"desktop", &Parts(w).desktopBox_, Check, {8, 82, 201, 17}, "Как обои рабочего стола", true, false, 8},
        {"restore", &Parts(w).restoreBox_, Check, {8, 106, 201, 17}, "Восстановить обои после закрытия", true, true, 9},
        {"real size", &Parts(w).realSizeBox_, Check, {8, 128, 129, 17}, "Реальный размер", true, false, 11},
        {"wallpaper bevel", &Parts(w).wallpaperBevel_, Bevel, {0, 149, 249, 1}, "", true, false, -1},
        {"interval", &Parts(w).intervalEdit_, Edit, {8, 168, 41, 21}, "4", true, false, 2},
        {"home link", &Parts(w).homeLink_, Link, {96, 166, 121, 17}, "http://zorvane.test", true, false, 7},
        {"blog link", &Parts(w).blogLink_, Link, {96, 182, 145, 21}, "http://zorvane.test/blog", true, false, 10},
        {"stay on top", &Parts(w).stayOnTopBox_, Check, {8, 196, 233, 17}, "Поверх окон", true, false, 6},
        {"autostart", &Parts(w).autostartBox_, Check, {8, 220, 129, 17}, "Загружать с Windows", true, false, 4},
        {"apply", &Parts(w).applyButton_, Push, {160, 223, 75, 17}, "Применить", true, false, 3},
        {"more", &Parts(w).moreButton_, Push, {120, 35, 121, 21}, "Дополнительно…", true, false, 15},
    };
    const wchar_t* classOf[] = {L"Button", L"Button", L"Static", L"Edit", L"Edit", L"Static"};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HWND h = r.control->Handle();
        EXPECT_EQ(GetParent(h), Parts(w).imageGroup_.Handle());
        wchar_t cls[32];
        GetClassNameW(h, cls, 32);
        EXPECT_EQ(_wcsicmp(cls, classOf[r.kind]), 0) << "class";
        LONG_PTR s = GetWindowLongPtrW(h, GWL_STYLE);
        if (r.kind == Check) {
            EXPECT_EQ(s & BS_TYPEMASK, BS_CHECKBOX);
        }
        if (r.kind == Push) {
            EXPECT_EQ(s & BS_TYPEMASK, BS_PUSHBUTTON);  // not the default button
        }
        ui::Bounds b = r.control->GetBounds();
        EXPECT_EQ((std::vector<int>{b.left, b.top, b.width, b.height}),
                  (std::vector<int>{r.bounds.left, r.bounds.top, r.bounds.width, r.bounds.height}));
        // The text as the screen gets it, and as the program reads it back.
        wchar_t text[128];
        GetWindowTextW(h, text, 128);
        EXPECT_EQ(std::wstring(text), base::Widen(r.text));
        EXPECT_EQ(r.control->Text(), r.text);
        EXPECT_EQ(r.control->Enabled(), r.enabled);
        if (r.kind == Check) {
            EXPECT_EQ(static_cast<ui::CheckBox*>(r.control)->Checked(), r.checked);
        }
        EXPECT_EQ(r.control->TabStop(), r.tabOrder >= 0);
        if (r.tabOrder >= 0) {
            EXPECT_EQ(r.control->TabOrder(), r.tabOrder);
        }
        if (r.kind == Link) {
            EXPECT_EQ(s & ES_READONLY, ES_READONLY);
            EXPECT_EQ(s & WS_BORDER, 0);
            EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
            EXPECT_EQ(static_cast<ui::LinkEdit*>(r.control)->FontColor(), RGB(0, 0x80, 0xC0));
            LOGFONTW font{};
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof font, &font);
            EXPECT_TRUE(font.lfUnderline);
            EXPECT_STREQ(font.lfFaceName, ui::DefaultFontFace(w.Dpi()).c_str());
            LOGFONTW formFont{};
            GetObjectW(w.Font(), sizeof formFont, &formFont);
            EXPECT_EQ(font.lfHeight, formFont.lfHeight);
            EXPECT_EQ(SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL, 0);  // no selection on entry
        } else {
            EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), w.Font());
        }
    }
    EXPECT_EQ(Parts(w).intervalEdit_.Label().Text(), "Интервал обновления (сек)");
    ui::Bounds label = Parts(w).intervalEdit_.Label().GetBounds();
    EXPECT_EQ(label.left, 8);
    EXPECT_EQ(label.top + label.height + 3, 168);
    EXPECT_FALSE(Parts(w).intervalEdit_.Label().TabStop());
    // The two boxes below the desktop box change without a handler of their own.
    EXPECT_FALSE(Parts(w).restoreBox_.OnClick);
    EXPECT_FALSE(Parts(w).realSizeBox_.OnClick);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// Tab walks the controls that can take the focus in their tab order; the disabled
// centring box is passed over.
TEST_F(SettingsWindowTest, TabVisitsTheControlsInTabOrder) {
    // Every box enabled but the centring box.
    WriteSettings(WithValue(WithValue(StoredOptions("0", "4", "0"), "restore", "1"), "desktop", "1"));
    ShowSettings();
    SettingsWindow& w = *window_;
    ASSERT_TRUE(w.Visible());
    ASSERT_TRUE(TakeErrorBoxes().empty());
    SetForegroundWindow(w.Handle());
    Parts(w).proportionalBox_.SetFocus();
    PumpMessagesFor(20);
    std::vector<HWND> visited;
    DWORD linkSelection = 1;
    for (int i = 0; i < 12; ++i) {
        INPUT in[2]{};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = VK_TAB;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
        PumpMessagesFor(30);
        visited.push_back(GetFocus());
        if (GetFocus() == Parts(w).homeLink_.Handle()) {
            DWORD start = 0, end = 0;
            SendMessageW(Parts(w).homeLink_.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
            linkSelection = end - start;
        }
    }
    EXPECT_EQ(linkSelection, 0u);  // entered without selecting its text
    EXPECT_EQ(visited,
              (std::vector<HWND>{
                  Parts(w).incrementalBox_.Handle(), Parts(w).intervalEdit_.Handle(), Parts(w).applyButton_.Handle(),
                  Parts(w).autostartBox_.Handle(), Parts(w).stayOnTopBox_.Handle(), Parts(w).homeLink_.Handle(),
                  Parts(w).desktopBox_.Handle(), Parts(w).restoreBox_.Handle(), Parts(w).blogLink_.Handle(),
                  Parts(w).realSizeBox_.Handle(), Parts(w).moreButton_.Handle(), Parts(w).proportionalBox_.Handle()}));
}

// Each show puts the window over the middle of the main window: halves toward zero,
// nothing off the top or left edge.
TEST_F(SettingsWindowTest, ShownCentredOverTheMainWindow) {
    SettingsWindow& w = *window_;
    const int width = w.Width(), height = w.Height();
    struct Case {
        int left, top, width, height;  // the main window
        int expectedLeft, expectedTop;
    } cases[] = {
        {100, 80, 300 + 0, 250, 100 + (300 - width) / 2, 80 + (250 - height) / 2},
        // An odd difference, and a smaller main window: the half goes toward zero.
        {100, 100, width - 57, height - 31, 100 - 28, 100 - 15},
        {400, 300, width + 41, height + 3, 420, 301},
        // Off the left and top edges: 0.
        {-300, -200, 288, 276, 0, 0},
        {5, 5, width - 40, height - 40, 0, 0},
        {-10, 50, width + 10, height, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("main window at " + std::to_string(c.left) + "," + std::to_string(c.top) + " size " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        SetWindowPos(form_->Handle(), nullptr, c.left, c.top, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_EQ(form_->Width(), c.width);
        ASSERT_EQ(form_->Height(), c.height);
        ShowSettings();
        EXPECT_TRUE(w.Visible());
        EXPECT_EQ(w.Left(), c.expectedLeft);
        EXPECT_EQ(w.Top(), c.expectedTop);
        EXPECT_EQ(w.Width(), width);
        // While it is shown, the main window may move: a second show only brings it up.
        SetWindowPos(form_->Handle(), nullptr, c.left + 50, c.top + 50, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowSettings();
        EXPECT_EQ(w.Left(), c.expectedLeft);
        EXPECT_EQ(GetForegroundWindow(), w.Handle());
        CloseSettings();
        EXPECT_FALSE(w.Visible());
    }
}

// ---- the check-box rule on the window's boxes ----------------------------------

TEST_F(SettingsWindowTest, BoxHandlersRunExactlyWhenTheStateChanges) {
    RecordHandlers();
    for (auto& [name, box] : HandledBoxes()) {
        SCOPED_TRACE(name);
        bool enabled = box->Enabled();
        box->SetEnabled(true);
        bool initial = box->Checked();
        handlersRun_.clear();
        box->SetChecked(initial);  // the same state
        EXPECT_TRUE(handlersRun_.empty());
        box->SetChecked(!initial);  // the other state
        EXPECT_EQ(handlersRun_, std::vector<std::string>{name});
        handlersRun_.clear();
        Click(*box);  // the user's click toggles it back
        EXPECT_EQ(box->Checked(), initial);
        EXPECT_EQ(handlersRun_, std::vector<std::string>{name});
        box->SetEnabled(enabled);
    }
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// ---- show ------------------------------------------------------------------------

TEST_F(SettingsWindowTest, ShowLoadsTheStoredOptions) {
    const std::string kNoValue = "'' is not a valid integer value.";
    // Each box's expected state after the first show of a run.
    struct Boxes {
        bool proportional, center, incremental, stayOnTop, autostart, desktop, restore, realSize;
    };
    struct Case {
        const char* name;
        std::optional<std::vector<SettingLine>> file;  // none: no file
        Boxes checked;
        bool centerEnabled, wallpaperBoxesEnabled;
        std::string interval;
        std::vector<std::string> handlers;
        std::vector<std::string> boxes;
    } cases[] = {
        {"all 0", StoredOptions("0", "5", "0"), {}, false, false, "5", {}, {}},
        {"all 1",
         StoredOptions("1", "5", "1"),
         {true, true, true, true, true, true, true, true},
         true,
         true,
         "5",
         {"proportional", "center", "incremental", "stayOnTop", "autostart", "desktop"},
         {}},
        {"2 for each flag", StoredOptions("2", "5", "2"), {}, false, false, "5", {}, {}},
        {"interval 007", StoredOptions("0", "007", "0"), {}, false, false, "7", {}, {}},
        {"a hexadecimal 1 and interval $10",
         WithValue(StoredOptions("0", "$10", "0"), "Center", "$1"),
         {false, true, false, false, false, false, false, false},
         false,
         false,
         "16",
         {"center"},
         {}},
        // The first start of a copy: the designed states, no box.
        {"no file", std::nullopt, {false, false, false, false, false, false, true, false}, false, false, "4", {}, {}},
        {"Image keys but no autorun section",
         StoredOptions("1", "5", std::nullopt),
         {true, true, true, true, false, true, true, true},
         true,
         true,
         "5",
         {"proportional", "center", "incremental", "stayOnTop", "desktop"},
         {}},
        {"an empty autorun flag",
         StoredOptions("1", "5", ""),
         {true, true, true, true, false, true, true, true},
         true,
         true,
         "5",
         {"proportional", "center", "incremental", "stayOnTop", "desktop"},
         {}},
        {"a malformed autorun flag",
         StoredOptions("1", "5", "yes"),
         {true, true, true, true, false, false, true, false},
         true,
         true,
         "5",
         {"proportional", "center", "incremental", "stayOnTop"},
         {"'yes' is not a valid integer value."}},
        {"a bad value at a middle key",
         WithValue(StoredOptions("1", "5", "1"), "IncrementalDisplay", "1x"),
         {true, true, false, false, false, false, true, false},
         true,
         true,
         "4",
         {"proportional", "center"},
         {"'1x' is not a valid integer value."}},
        {"a bad interval",
         StoredOptions("1", "", "1"),
         {true, true, true, true, false, false, true, false},
         true,
         true,
         "4",
         {"proportional", "center", "incremental", "stayOnTop"},
         {kNoValue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run from a complete file with every previewed option on.
        Restart(FullSettings(pictureDir_.Path() + "\\"));
        RecordHandlers();
        if (c.file)
            WriteSettings(*c.file);
        else
            RemoveSettings();

        ShowSettings();
        SettingsWindow& w = *window_;
        EXPECT_TRUE(w.Visible());
        EXPECT_EQ(TakeErrorBoxes(), c.boxes);
        EXPECT_EQ(handlersRun_, c.handlers);
        Boxes seen{Parts(w).proportionalBox_.Checked(), Parts(w).centerBox_.Checked(),
                   Parts(w).incrementalBox_.Checked(),  Parts(w).stayOnTopBox_.Checked(),
                   Parts(w).autostartBox_.Checked(),    Parts(w).desktopBox_.Checked(),
                   Parts(w).restoreBox_.Checked(),      Parts(w).realSizeBox_.Checked()};
        EXPECT_EQ(seen.proportional, c.checked.proportional);
        EXPECT_EQ(seen.center, c.checked.center);
        EXPECT_EQ(seen.incremental, c.checked.incremental);
        EXPECT_EQ(seen.stayOnTop, c.checked.stayOnTop);
        EXPECT_EQ(seen.autostart, c.checked.autostart);
        EXPECT_EQ(seen.desktop, c.checked.desktop);
        EXPECT_EQ(seen.restore, c.checked.restore);
        EXPECT_EQ(seen.realSize, c.checked.realSize);
        EXPECT_EQ(Parts(w).centerBox_.Enabled(), c.centerEnabled);
        EXPECT_EQ(Parts(w).restoreBox_.Enabled(), c.wallpaperBoxesEnabled);
        EXPECT_EQ(Parts(w).realSizeBox_.Enabled(), c.wallpaperBoxesEnabled);
        EXPECT_EQ(Parts(w).intervalEdit_.Text(), c.interval);
        EXPECT_TRUE(Parts(w).proportionalBox_.Enabled() && Parts(w).desktopBox_.Enabled() &&
                    Parts(w).autostartBox_.Enabled());

        // The handlers that ran put the stored options on the main window (it was
        // built from a file with proportions, centring ("2"), incremental drawing and
        // stay-on-top all on).
        EXPECT_EQ(Main().pictureView_.Proportional(), Ran("proportional") ? c.checked.proportional : true);
        EXPECT_EQ(Main().pictureView_.Center(), Ran("center") ? c.checked.center : true);
        EXPECT_EQ(Main().pictureView_.IncrementalDisplay(), Ran("incremental") ? c.checked.incremental : true);
        EXPECT_EQ(TopMost(form_->Handle()), Ran("stayOnTop") ? c.checked.stayOnTop : true);
        EXPECT_FALSE(form_->DesktopMode());  // Apply's business, as the interval in force
        EXPECT_EQ(Main().slideshow_.Interval(), 7);

        // A second show while shown reloads nothing.
        WriteSettings(StoredOptions("1", "9", "0"));
        handlersRun_.clear();
        ShowSettings();
        EXPECT_TRUE(handlersRun_.empty());
        EXPECT_EQ(Parts(w).intervalEdit_.Text(), c.interval);
        EXPECT_TRUE(TakeErrorBoxes().empty());
        CloseSettings();
        TakeErrorBoxes();
    }
}

// ---- preview, apply, close -----------------------------------------------------

TEST_F(SettingsWindowTest, PreviewThenCloseReturnsToTheStoredOptions) {
    std::vector<SettingLine> stored = WithValue(StoredOptions("0", "9", "0"), "Proportional", "1");
    stored = WithValue(stored, "Center", "2");  // on for the view, unchecked in the window
    Restart(WithGeometry(stored));
    ASSERT_TRUE(Main().pictureView_.Proportional());
    ASSERT_FALSE(Main().pictureView_.IncrementalDisplay());
    ShowSettings();
    SettingsWindow& w = *window_;
    ASSERT_TRUE(TakeErrorBoxes().empty());
    ASSERT_TRUE(Parts(w).proportionalBox_.Checked());
    ASSERT_TRUE(Parts(w).centerBox_.Enabled());
    ASSERT_TRUE(Main().pictureView_.Center());

    // Previews act on the main window at once.
    Click(Parts(w).centerBox_);  // checked
    Click(Parts(w).centerBox_);  // and unchecked again: the view stops centring
    EXPECT_FALSE(Main().pictureView_.Center());
    Click(Parts(w).proportionalBox_);
    EXPECT_FALSE(Main().pictureView_.Proportional());
    EXPECT_FALSE(Parts(w).centerBox_.Enabled());  // disabled, its state and the view's centring as they were
    EXPECT_FALSE(Parts(w).centerBox_.Checked());
    EXPECT_FALSE(Main().pictureView_.Center());
    Click(Parts(w).incrementalBox_);
    EXPECT_TRUE(Main().pictureView_.IncrementalDisplay());
    Click(Parts(w).stayOnTopBox_);
    EXPECT_TRUE(TopMost(form_->Handle()));
    EXPECT_EQ(form_->GetFormStyle(), ui::FormStyle::StayOnTop);
    // The other boxes wait for Apply.
    Click(Parts(w).desktopBox_);
    EXPECT_FALSE(form_->DesktopMode());
    EXPECT_TRUE(Parts(w).restoreBox_.Enabled() && Parts(w).realSizeBox_.Enabled());
    Click(Parts(w).desktopBox_);
    EXPECT_FALSE(Parts(w).restoreBox_.Enabled() || Parts(w).realSizeBox_.Enabled());
    Type(Parts(w).intervalEdit_, "3");
    Main().slideshow_.SetCountdown(2);
    // Nothing of it reached the file.
    EXPECT_EQ(Stored("Image", "Proportional"), "1");
    EXPECT_EQ(Stored("Image", "IncrementalDisplay"), "0");
    EXPECT_EQ(Stored("Image", "Interval"), "9");

    CloseSettings();
    EXPECT_FALSE(w.Visible());
    EXPECT_TRUE(Main().pictureView_.Proportional());
    EXPECT_TRUE(Main().pictureView_.Center());  // stored "2": on for the view
    EXPECT_FALSE(Main().pictureView_.IncrementalDisplay());
    EXPECT_FALSE(TopMost(form_->Handle()));
    EXPECT_EQ(form_->GetFormStyle(), ui::FormStyle::Normal);
    EXPECT_EQ(Main().slideshow_.Interval(), 9);
    EXPECT_EQ(Main().slideshow_.Countdown(), 9);
    // The controls stay as the user left them until the next show.
    EXPECT_FALSE(Parts(w).proportionalBox_.Checked());
    EXPECT_EQ(Parts(w).intervalEdit_.Text(), "3");
    EXPECT_TRUE(TakeErrorBoxes().empty());

    // The next show runs the handlers of the boxes changed without Apply, only those.
    RecordHandlers();
    ShowSettings();
    EXPECT_EQ(handlersRun_, (std::vector<std::string>{"proportional", "incremental", "stayOnTop"}));
    EXPECT_TRUE(Parts(w).proportionalBox_.Checked());
    EXPECT_TRUE(Parts(w).centerBox_.Enabled());
    EXPECT_EQ(Parts(w).intervalEdit_.Text(), "9");
    // A show with nothing changed runs nothing.
    CloseSettings();
    handlersRun_.clear();
    ShowSettings();
    EXPECT_TRUE(handlersRun_.empty());
}

TEST_F(SettingsWindowTest, ApplyThenCloseKeepsWhatWasApplied) {
    Restart(WithGeometry(StoredOptions("0", "9", "0")));
    ShowSettings();
    SettingsWindow& w = *window_;
    Click(Parts(w).proportionalBox_);
    Click(Parts(w).centerBox_);
    Click(Parts(w).incrementalBox_);
    Click(Parts(w).stayOnTopBox_);
    Click(Parts(w).desktopBox_);
    Click(Parts(w).realSizeBox_);  // restore: unchecked by the show
    Type(Parts(w).intervalEdit_, "007");
    Main().slideshow_.SetCountdown(2);
    Click(Parts(w).applyButton_);
    EXPECT_TRUE(TakeErrorBoxes().empty());

    // Stored in canonical form; the edit keeps what was typed.
    std::map<std::string, std::string> expected = {{"Proportional", "1"}, {"Center", "1"},  {"IncrementalDisplay", "1"},
                                                   {"StayOnTop", "1"},    {"desktop", "1"}, {"restore", "0"},
                                                   {"strech", "1"},       {"Interval", "7"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(Stored("Image", key), value) << key;
    EXPECT_EQ(Parts(w).intervalEdit_.Text(), "007");
    EXPECT_TRUE(form_->DesktopMode());
    EXPECT_FALSE(Main().userWallpaper_.RestoreOn());
    EXPECT_TRUE(form_->RealSize());
    EXPECT_EQ(Main().slideshow_.Interval(), 7);
    EXPECT_EQ(Main().slideshow_.Countdown(), 7);
    EXPECT_TRUE(w.Visible());  // Apply does not close
    // Apply leaves the autostart flag alone.
    EXPECT_EQ(Stored("autorun", "on"), "0");

    Main().slideshow_.SetCountdown(3);
    CloseSettings();
    EXPECT_TRUE(Main().pictureView_.Proportional());
    EXPECT_TRUE(Main().pictureView_.Center());
    EXPECT_TRUE(Main().pictureView_.IncrementalDisplay());
    EXPECT_TRUE(TopMost(form_->Handle()));
    EXPECT_TRUE(form_->DesktopMode());
    EXPECT_TRUE(form_->RealSize());
    EXPECT_EQ(Main().slideshow_.Interval(), 7);
    EXPECT_EQ(Main().slideshow_.Countdown(), 7);  // a full interval again
    EXPECT_TRUE(TakeErrorBoxes().empty());

    // The next show shows the stored "7".
    ShowSettings();
    EXPECT_EQ(Parts(w).intervalEdit_.Text(), "7");
}

// Disabled boxes are stored too, and the wallpaper fields follow them.
TEST_F(SettingsWindowTest, ApplyStoresDisabledBoxes) {
    WriteSettings(WithValue(WithValue(StoredOptions("0", "9", "0"), "restore", "1"), "strech", "1"));
    ShowSettings();
    SettingsWindow& w = *window_;
    ASSERT_FALSE(Parts(w).restoreBox_.Enabled());
    ASSERT_FALSE(Parts(w).centerBox_.Enabled());
    ASSERT_TRUE(Parts(w).restoreBox_.Checked() && Parts(w).realSizeBox_.Checked());
    // The centring box checked while proportions are on, then proportions off.
    Click(Parts(w).proportionalBox_);
    Click(Parts(w).centerBox_);
    Click(Parts(w).proportionalBox_);
    ASSERT_FALSE(Parts(w).centerBox_.Enabled());
    ASSERT_TRUE(Parts(w).centerBox_.Checked());
    // Restoring switched on with nothing captured (it was off at start-up) keeps the
    // wallpaper in force now.
    DesktopWallpaper planted("C:\\Обои\\зима.bmp");
    ASSERT_FALSE(Main().userWallpaper_.Capture().Captured());
    Click(Parts(w).applyButton_);
    EXPECT_TRUE(TakeErrorBoxes().empty());
    EXPECT_EQ(Stored("Image", "Center"), "1");
    EXPECT_EQ(Stored("Image", "Proportional"), "0");
    EXPECT_EQ(Stored("Image", "desktop"), "0");
    EXPECT_EQ(Stored("Image", "restore"), "1");
    EXPECT_EQ(Stored("Image", "strech"), "1");
    EXPECT_FALSE(form_->DesktopMode());
    EXPECT_TRUE(Main().userWallpaper_.RestoreOn());
    EXPECT_TRUE(form_->RealSize());
    EXPECT_EQ(Main().userWallpaper_.Capture().path, "C:\\Обои\\зима.bmp");
    // Unchecked while disabled, stored as such.
    Parts(w).restoreBox_.SetChecked(false);
    Click(Parts(w).applyButton_);
    EXPECT_EQ(Stored("Image", "restore"), "0");
    EXPECT_FALSE(Main().userWallpaper_.RestoreOn());
    // Switched on again with a wallpaper captured: that one is kept, though the
    // desktop shows another one by now, and the file keeps it again.
    Parts(w).restoreBox_.SetChecked(true);
    DesktopWallpaper later("C:\\Обои\\лето.bmp");
    Click(Parts(w).applyButton_);
    EXPECT_TRUE(Main().userWallpaper_.RestoreOn());
    EXPECT_EQ(Main().userWallpaper_.Capture().path, "C:\\Обои\\зима.bmp");
    EXPECT_EQ(Stored("SavedWallpaper", "Path"), "<C:\\Обои\\зима.bmp>");
}

// Restoring switched off by Apply takes the kept wallpaper out of the settings file
// in the same save as the flag: kept, it would come back, stale, the day restoring
// is switched on again while the desktop shows conv.bmp. A section left by an earlier
// run goes too. A save that fails leaves both as they were.
TEST_F(SettingsWindowTest, ApplyWithRestoringOffForgetsTheKeptWallpaper) {
    const std::string kept = "<C:\\Обои\\давние.bmp>";
    struct Case {
        const char* what;
        const char* restoreAtStart;
    } cases[] = {{"switched off", "1"}, {"off already, a section left by an earlier run", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesktopWallpaper planted("C:\\Обои\\давние.bmp");
        std::vector<SettingLine> lines = WithGeometry(
            WithValue(WithValue(StoredOptions("0", "9", "0"), "desktop", "1"), "restore", c.restoreAtStart));
        lines.push_back({"SavedWallpaper", "Path", kept});
        lines.push_back({"SavedWallpaper", "Style", "<2>"});
        lines.push_back({"SavedWallpaper", "Tile", "-"});
        Restart(lines);
        ShowSettings();
        SettingsWindow& w = *window_;
        ASSERT_EQ(Stored("SavedWallpaper", "Path"), kept);
        if (Parts(w).restoreBox_.Checked()) Click(Parts(w).restoreBox_);

        // The file held by another program all along: nothing changes.
        {
            base::FileHandle lock = LockFile(settings::SettingsFilePath());
            Click(Parts(w).applyButton_);
        }
        EXPECT_EQ(TakeErrorBoxes(),
                  std::vector<std::string>{"Unable to write to " + settings::SettingsFilePath() + "."});
        EXPECT_EQ(Stored("Image", "restore"), c.restoreAtStart);
        EXPECT_EQ(Stored("SavedWallpaper", "Path"), kept);

        Click(Parts(w).applyButton_);
        EXPECT_TRUE(TakeErrorBoxes().empty());
        EXPECT_EQ(Stored("Image", "restore"), "0");
        EXPECT_FALSE(Main().userWallpaper_.RestoreOn());
        const std::vector<std::uint8_t> bytes = ReadFileBytes(settings::SettingsFilePath());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("SavedWallpaper"), std::string::npos);

        // A later run, the desktop showing conv.bmp: switched on, there is nothing
        // to capture, and nothing stale comes back.
        DesktopWallpaper conv(DesktopGuard::SystemFile());
        Destroy();
        Build();
        Main().slideTimer_.SetEnabled(false);
        form_->Show();
        form_->CreateSettingsWindow();
        window_ = Main().settingsWindow_.get();
        ShowSettings();
        ASSERT_FALSE(Parts(*window_).restoreBox_.Checked());
        Click(Parts(*window_).restoreBox_);
        Click(Parts(*window_).applyButton_);
        EXPECT_TRUE(TakeErrorBoxes().empty());
        EXPECT_TRUE(Main().userWallpaper_.RestoreOn());
        EXPECT_FALSE(Main().userWallpaper_.Capture().Captured());
        EXPECT_EQ(Stored("SavedWallpaper", "Path"), "");
    }
}

// An interval that is not a number: the flags are stored and the wallpaper fields
// set, the interval stays as it was everywhere, and the box says why.
TEST_F(SettingsWindowTest, ApplyWithAnIntervalThatIsNotANumber) {
    WriteSettings(StoredOptions("0", "9", "0"));
    ShowSettings();
    SettingsWindow& w = *window_;
    Click(Parts(w).desktopBox_);
    Click(Parts(w).realSizeBox_);
    Click(Parts(w).incrementalBox_);
    Main().slideshow_.SetCountdown(5);
    for (const char* text : {"abc", "", "7 s", "99999999999"}) {
        SCOPED_TRACE(text);
        Type(Parts(w).intervalEdit_, text);
        Click(Parts(w).applyButton_);
        EXPECT_EQ(TakeErrorBoxes(),
                  std::vector<std::string>{"'" + std::string(text) + "' is not a valid integer value."});
        EXPECT_EQ(LastErrorBoxCaption(), "Zorvane");
        EXPECT_EQ(Stored("Image", "desktop"), "1");
        EXPECT_EQ(Stored("Image", "strech"), "1");
        EXPECT_EQ(Stored("Image", "IncrementalDisplay"), "1");
        EXPECT_TRUE(form_->DesktopMode());
        EXPECT_TRUE(form_->RealSize());
        EXPECT_EQ(Stored("Image", "Interval"), "9");
        EXPECT_EQ(Main().slideshow_.Interval(), 7);  // from start-up
        EXPECT_EQ(Main().slideshow_.Countdown(), 5);
        EXPECT_EQ(Parts(w).intervalEdit_.Text(), text);
        EXPECT_TRUE(w.Visible());
    }
}

// A settings file that cannot be written: Apply stops at its first write, before any
// field of the main window changes.
TEST_F(SettingsWindowTest, ApplyWhenTheFileCannotBeWritten) {
    WriteSettings(StoredOptions("0", "9", "0"));
    ShowSettings();
    SettingsWindow& w = *window_;
    Click(Parts(w).desktopBox_);
    Type(Parts(w).intervalEdit_, "12");
    Main().slideshow_.SetCountdown(5);
    form_->SetRealSize(false);
    Click(Parts(w).realSizeBox_);
    RemoveSettings();
    std::string path = settings::SettingsFilePath();
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));  // every write fails
    Click(Parts(w).applyButton_);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{"Unable to write to " + path + "."});
    EXPECT_FALSE(form_->DesktopMode());
    EXPECT_FALSE(form_->RealSize());
    EXPECT_EQ(Main().slideshow_.Interval(), 7);
    EXPECT_EQ(Main().slideshow_.Countdown(), 5);
    EXPECT_TRUE(w.Visible());
    RemoveDirectoryA(path.c_str());
}

// The window always closes. Without a settings file the previews go back to the
// designed options, without a box; with stored options it cannot read, the box comes
// first, then the window hides, and the previews not read stay.
TEST_F(SettingsWindowTest, CloseWithoutStoredOptions) {
    ShowSettings();
    SettingsWindow& w = *window_;
    TakeErrorBoxes();
    Click(Parts(w).incrementalBox_);
    bool incremental = Main().pictureView_.IncrementalDisplay();
    RemoveSettings();
    std::vector<bool> visibleAtBox;
    ui::Application::Instance().SetErrorBox([&](const std::string& text, const std::string&) {
        visibleAtBox.push_back(w.Visible());
        (void)text;
    });
    CloseSettings();
    InstallErrorBoxRecorder();
    EXPECT_EQ(visibleAtBox, std::vector<bool>{});
    EXPECT_FALSE(w.Visible());
    EXPECT_FALSE(Main().pictureView_.IncrementalDisplay());
    EXPECT_EQ(Main().slideshow_.Interval(), 4);
    (void)incremental;

    // With the "Image" keys cut after "Center": what was read stays.
    WriteSettings({{"Image", "Proportional", "0"}, {"Image", "Center", "0"}});
    ShowSettings();
    TakeErrorBoxes();
    Click(Parts(w).incrementalBox_);
    incremental = Main().pictureView_.IncrementalDisplay();
    CloseSettings();
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{"'' is not a valid integer value."});
    EXPECT_FALSE(w.Visible());
    EXPECT_FALSE(Main().pictureView_.Proportional());
    EXPECT_FALSE(Main().pictureView_.Center());
    EXPECT_EQ(Main().pictureView_.IncrementalDisplay(), incremental);
}

// The close stops at the first previewed value it cannot convert: the options before
// it go back to what is stored, that one and those after it keep their previews, and
// the box names the stored text. A whole file puts everything back.
TEST_F(SettingsWindowTest, CloseStopsAtTheFirstBadValueWithWhatCameBefore) {
    const char* const keys[] = {"Proportional", "Center", "IncrementalDisplay", "StayOnTop", "Interval", nullptr};
    for (std::size_t bad = 0; bad < std::size(keys); ++bad) {
        SCOPED_TRACE(keys[bad] ? keys[bad] : "no bad value");
        Restart(WithGeometry(StoredOptions("0", "9", "0")));
        ShowSettings();
        SettingsWindow& w = *window_;
        ASSERT_TRUE(TakeErrorBoxes().empty());
        // Every preview on, and a countdown of its own.
        Click(Parts(w).proportionalBox_);
        Click(Parts(w).centerBox_);
        Click(Parts(w).incrementalBox_);
        Click(Parts(w).stayOnTopBox_);
        ASSERT_TRUE(Main().pictureView_.Proportional() && Main().pictureView_.Center() &&
                    Main().pictureView_.IncrementalDisplay() && TopMost(form_->Handle()));
        Main().slideshow_.SetCountdown(2);
        std::vector<SettingLine> stored = StoredOptions("0", "8", "0");
        if (keys[bad]) stored = WithValue(stored, keys[bad], "x");
        WriteSettings(WithGeometry(stored));

        CloseSettings();
        EXPECT_EQ(TakeErrorBoxes(), keys[bad] ? std::vector<std::string>{"'x' is not a valid integer value."}
                                              : std::vector<std::string>{});
        EXPECT_FALSE(w.Visible());
        EXPECT_EQ(Main().pictureView_.Proportional(), bad <= 0);
        EXPECT_EQ(Main().pictureView_.Center(), bad <= 1);
        EXPECT_EQ(Main().pictureView_.IncrementalDisplay(), bad <= 2);
        EXPECT_EQ(TopMost(form_->Handle()), bad <= 3);
        EXPECT_EQ(Main().slideshow_.Interval(), bad <= 4 ? 9 : 8);
        EXPECT_EQ(Main().slideshow_.Countdown(), bad <= 4 ? 2 : 8);
    }
}

// A stay-on-top main window does not cover the settings window that made it so.
TEST_F(SettingsWindowTest, StaysAboveAStayOnTopMainWindow) {
    Restart(WithGeometry(StoredOptions("0", "9", "0")));
    ASSERT_FALSE(TopMost(form_->Handle()));
    ShowSettings();
    SettingsWindow& w = *window_;
    auto above = [&] {
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (h == w.Handle()) return true;
            if (h == form_->Handle()) return false;
        }
        return false;
    };
    ASSERT_TRUE(above());
    // As after a real click: the settings window is the active one.
    SetForegroundWindow(w.Handle());
    SetActiveWindow(w.Handle());
    PumpMessagesFor(30);
    ASSERT_EQ(GetActiveWindow(), w.Handle());
    Click(Parts(w).stayOnTopBox_);
    ASSERT_TRUE(TopMost(form_->Handle()));
    EXPECT_TRUE(above());
    EXPECT_TRUE(TopMost(w.Handle()));
    Click(Parts(w).stayOnTopBox_);
    EXPECT_FALSE(TopMost(form_->Handle()));
    EXPECT_TRUE(above());
    EXPECT_FALSE(TopMost(w.Handle()));
}

// ---- links -----------------------------------------------------------------------

TEST_F(SettingsWindowTest, LinksTurnBlueUnderTheMouseAndOpenTheirAddress) {
    ShowSettings();
    SettingsWindow& w = *window_;
    // The mouse moving over a window, as the system tells it.
    auto moveTo = [](const ui::ChildControl& control, int x, int y) {
        SendMessageW(control.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    };
    const COLORREF rest = RGB(0, 0x80, 0xC0), blue = RGB(0, 0, 255);
    moveTo(Parts(w).homeLink_, 10, 6);
    EXPECT_EQ(Parts(w).homeLink_.FontColor(), blue);
    EXPECT_EQ(Parts(w).blogLink_.FontColor(), rest);
    // Straight on to the other link: both blue.
    moveTo(Parts(w).blogLink_, 10, 6);
    EXPECT_EQ(Parts(w).homeLink_.FontColor(), blue);
    EXPECT_EQ(Parts(w).blogLink_.FontColor(), blue);
    // Over a check box: nothing changes.
    moveTo(Parts(w).desktopBox_, 60, 8);
    EXPECT_EQ(Parts(w).blogLink_.FontColor(), blue);
    // The bare group box turns both back.
    moveTo(Parts(w).imageGroup_, 230, 100);
    EXPECT_EQ(Parts(w).homeLink_.FontColor(), rest);
    EXPECT_EQ(Parts(w).blogLink_.FontColor(), rest);
    // The group box takes the mouse where no control covers it: the system sends
    // these moves to it, not through it to the window below.
    POINT bare{230, 100};
    ClientToScreen(Parts(w).imageGroup_.Handle(), &bare);
    EXPECT_EQ(WindowFromPoint(bare), Parts(w).imageGroup_.Handle());
    // The cursor over a link is the hand.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    SendMessageW(Parts(w).homeLink_.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Parts(w).homeLink_.Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));

    // A click: down and up on the link.
    for (ui::LinkEdit* link : {&Parts(w).homeLink_, &Parts(w).blogLink_}) {
        SendMessageW(link->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 6));
        SendMessageW(link->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 6));
    }
    ASSERT_EQ(shellCalls_.size(), 2u);
    const char* addresses[] = {"http://zorvane.test", "http://zorvane.test/blog"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(addresses[i]);
        EXPECT_EQ(shellCalls_[i].owner, w.Handle());
        EXPECT_EQ(shellCalls_[i].verb, "open");
        EXPECT_EQ(shellCalls_[i].file, addresses[i]);
        EXPECT_FALSE(shellCalls_[i].parameters);
        EXPECT_FALSE(shellCalls_[i].directory);
        EXPECT_EQ(shellCalls_[i].show, SW_RESTORE);
    }
    // A press that ends elsewhere opens nothing; what the shell answers is not looked at.
    SendMessageW(Parts(w).homeLink_.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 6));
    SendMessageW(Parts(w).homeLink_.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(500, 6));
    EXPECT_EQ(shellCalls_.size(), 2u);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// ---- the autostart box -----------------------------------------------------------

TEST_F(SettingsWindowTest, AutostartBoxEntersAndRemovesTheProgramAtOnce) {
    WriteSettings(StoredOptions("0", "9", "0"));
    SetRunValue(HKEY_CURRENT_USER, "another program", "C:\\another.exe");
    ShowSettings();
    SettingsWindow& w = *window_;
    ASSERT_FALSE(Parts(w).autostartBox_.Checked());

    // The entry goes under the user's own key, never the machine's.
    Click(Parts(w).autostartBox_);
    EXPECT_EQ(AutostartEntry(HKEY_CURRENT_USER), ExpectedEntry());
    EXPECT_EQ(AutostartEntry(HKEY_LOCAL_MACHINE), std::nullopt);
    char text[MAX_PATH * 4];
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(
        RegGetValueA(HKEY_CURRENT_USER, settings::kRunKey, settings::kAutostartValue, RRF_RT_ANY, &type, text, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, ExpectedEntry().bytes.size());
    EXPECT_EQ(Stored("autorun", "on"), "1");

    Click(Parts(w).autostartBox_);
    EXPECT_EQ(AutostartEntry(HKEY_CURRENT_USER), std::nullopt);
    EXPECT_EQ(Stored("autorun", "on"), "0");
    EXPECT_EQ(RunValues(HKEY_CURRENT_USER)["another program"], TextValue("C:\\another.exe"));

    // Unchecking removes a machine-wide entry an older version left, too.
    SetRunValue(HKEY_LOCAL_MACHINE, settings::kAutostartValue, "\"C:\\old\\zorvane.exe\"");
    Click(Parts(w).autostartBox_);
    Click(Parts(w).autostartBox_);
    EXPECT_EQ(AutostartEntry(HKEY_LOCAL_MACHINE), std::nullopt);
    EXPECT_EQ(AutostartEntry(HKEY_CURRENT_USER), std::nullopt);

    // Unchecking when the value was deleted by hand: no message, the file says 0.
    Click(Parts(w).autostartBox_);
    DeleteRunValue(HKEY_CURRENT_USER, settings::kAutostartValue);
    Click(Parts(w).autostartBox_);
    EXPECT_EQ(AutostartEntry(HKEY_CURRENT_USER), std::nullopt);
    EXPECT_EQ(Stored("autorun", "on"), "0");
    EXPECT_TRUE(TakeErrorBoxes().empty());

    // Apply and close leave the box and the flag alone.
    Click(Parts(w).autostartBox_);
    WritePrivateProfileStringA("autorun", "on", "5", settings::SettingsFilePath().c_str());
    Click(Parts(w).applyButton_);
    CloseSettings();
    EXPECT_TRUE(Parts(w).autostartBox_.Checked());
    EXPECT_EQ(Stored("autorun", "on"), "5");
    EXPECT_EQ(AutostartEntry(HKEY_CURRENT_USER), ExpectedEntry());
    DeleteRunValue(HKEY_CURRENT_USER, "another program");
}

// The file key is written in both branches, also when the file cannot be written
// at all: then the box says so and the registry step has already run.
TEST_F(SettingsWindowTest, AutostartFlagThatCannotBeWritten) {
    WriteSettings(StoredOptions("0", "9", "0"));
    ShowSettings();
    SettingsWindow& w = *window_;
    // A folder where the file should be: every write fails.
    RemoveSettings();
    std::string path = settings::SettingsFilePath();
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    Click(Parts(w).autostartBox_);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{"Unable to write to " + path + "."});
    EXPECT_TRUE(Parts(w).autostartBox_.Checked());
    EXPECT_EQ(AutostartEntry(HKEY_CURRENT_USER), ExpectedEntry());
    Click(Parts(w).autostartBox_);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{"Unable to write to " + path + "."});
    EXPECT_EQ(AutostartEntry(HKEY_CURRENT_USER), std::nullopt);
    RemoveDirectoryA(path.c_str());
}

// The first show of a run sets the box from the file: a stored 1 enters the running
// program for the user again and takes a machine-wide entry of this program away; a
// stored 0 touches nothing; a later show with nothing changed runs nothing.
TEST_F(SettingsWindowTest, FirstShowBringsTheAutostartEntryInLineWithTheFile) {
    const std::string oldEntry = "\"C:\\old place\\zorvane.exe\"";
    const std::string thisProgram = "\"" + ExePath() + "\"";
    struct Case {
        const char* name;
        std::string stored;
        std::optional<std::string> machineEntry;  // left under the machine's key before the show
        bool machineEntryStays;
    } cases[] = {
        {"1, the entry deleted by hand", "1", std::nullopt, false},
        {"1, an older version's machine-wide entry of this program", "1", thisProgram, false},
        {"1, another place's machine-wide entry", "1", oldEntry, true},
        {"0, no entry", "0", std::nullopt, false},
        {"0, an entry left alone", "0", oldEntry, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(FullSettings(pictureDir_.Path() + "\\"));
        WriteSettings(StoredOptions("0", "9", c.stored));
        if (c.machineEntry) SetRunValue(HKEY_LOCAL_MACHINE, settings::kAutostartValue, *c.machineEntry);
        std::map<std::string, RegistryValue> userBefore = RunValues(HKEY_CURRENT_USER);

        ShowSettings();
        EXPECT_TRUE(TakeErrorBoxes().empty());
        EXPECT_EQ(Parts(*window_).autostartBox_.Checked(), c.stored == "1");
        if (c.stored == "1")
            EXPECT_EQ(AutostartEntry(HKEY_CURRENT_USER), ExpectedEntry());
        else
            EXPECT_EQ(RunValues(HKEY_CURRENT_USER), userBefore);
        EXPECT_EQ(AutostartEntry(HKEY_LOCAL_MACHINE),
                  c.machineEntryStays ? std::optional<RegistryValue>(TextValue(*c.machineEntry)) : std::nullopt);
        EXPECT_EQ(Stored("autorun", "on"), c.stored);

        // Later shows of the run with nothing changed run nothing.
        CloseSettings();
        DeleteRunValue(HKEY_CURRENT_USER, settings::kAutostartValue);
        userBefore = RunValues(HKEY_CURRENT_USER);
        RecordHandlers();
        handlersRun_.clear();
        ShowSettings();
        EXPECT_TRUE(handlersRun_.empty());
        EXPECT_EQ(RunValues(HKEY_CURRENT_USER), userBefore);
        DeleteRunValue(HKEY_LOCAL_MACHINE, settings::kAutostartValue);
    }
}

// ---- the commands and the end of the run --------------------------------------

TEST_F(SettingsWindowTest, SettingsButtonAndTrayMenuShowTheWindow) {
    WriteSettings(StoredOptions("0", "9", "0"));
    SendMouse(WM_LBUTTONDOWN, 40, 10, MK_LBUTTON);  // the settings button
    SendMouse(WM_LBUTTONUP, 40, 10);
    PumpMessagesFor(20);
    EXPECT_TRUE(window_->Visible());
    EXPECT_EQ(Parts(*window_).intervalEdit_.Text(), "9");
    CloseSettings();
    ASSERT_FALSE(window_->Visible());
    Main().settingsItem_.OnClick();
    PumpMessagesFor(20);
    EXPECT_TRUE(window_->Visible());
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// Ending the run with the window open: no close event, so no revert and no box.
TEST_F(SettingsWindowTest, EndingTheRunRunsNoCloseEvent) {
    WriteSettings(StoredOptions("0", "9", "0"));
    ShowSettings();
    Click(Parts(*window_).incrementalBox_);
    // A close event would find no stored options and say so.
    RemoveSettings();
    MainWindow* main = form_.get();
    bool settingsWindowGone = false;
    ui::NotifyEvent destroying = main->OnDestroy;
    main->OnDestroy = [&] {
        settingsWindowGone = Parts(*main).settingsWindow_ == nullptr;
        destroying();
    };
    Destroy();
    EXPECT_TRUE(settingsWindowGone);  // before the main window's destroy event
    EXPECT_TRUE(TakeErrorBoxes().empty());
    EXPECT_NE(Stored("WindowPosition", "Left"), "");  // the exit save ran
}

// A show that stopped at a value it could not convert left the boxes after it as
// they were built: Apply stores what the user changed in that show and leaves the
// rest as stored, in the file and on the main window.
TEST_F(SettingsWindowTest, ApplyAfterAnIncompleteShowStoresOnlyWhatTheUserChanged) {
    Restart(WithGeometry(WithValue(WithValue(StoredOptions("1", "x", "0"), "restore", "0"), "Proportional", "0")));
    const bool desktopBefore = form_->DesktopMode(), restoreBefore = Main().userWallpaper_.RestoreOn();
    const bool realSizeBefore = form_->RealSize();
    TakeErrorBoxes();
    ShowSettings();
    SettingsWindow& w = *window_;
    ASSERT_EQ(TakeErrorBoxes(), std::vector<std::string>{"'x' is not a valid integer value."});
    // The boxes after the interval kept their state at creation.
    ASSERT_FALSE(Parts(w).desktopBox_.Checked());
    ASSERT_TRUE(Parts(w).restoreBox_.Checked());
    ASSERT_FALSE(Parts(w).realSizeBox_.Checked());
    const std::vector<std::uint8_t> before = ReadFileBytes(settings::SettingsFilePath());

    // Nothing changed: nothing written.
    w.Show();
    Click(Parts(w).applyButton_);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(settings::SettingsFilePath()), before);

    Click(Parts(w).proportionalBox_);
    Type(Parts(w).intervalEdit_, "5");
    Click(Parts(w).applyButton_);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    EXPECT_EQ(Stored("Image", "Proportional"), "1");
    EXPECT_EQ(Stored("Image", "Interval"), "5");
    for (const char* key : {"Center", "IncrementalDisplay", "StayOnTop", "desktop", "strech"})
        EXPECT_EQ(Stored("Image", key), "1") << key;
    EXPECT_EQ(Stored("Image", "restore"), "0");
    EXPECT_EQ(form_->DesktopMode(), desktopBefore);
    EXPECT_EQ(Main().userWallpaper_.RestoreOn(), restoreBefore);
    EXPECT_EQ(form_->RealSize(), realSizeBefore);
    EXPECT_EQ(Main().slideshow_.Interval(), 5);

    // A box the user did change is stored, though the show never loaded it.
    Click(Parts(w).desktopBox_);
    Click(Parts(w).applyButton_);
    EXPECT_EQ(Stored("Image", "desktop"), "1");  // checked now, as stored
    EXPECT_TRUE(form_->DesktopMode());
    EXPECT_EQ(Stored("Image", "restore"), "0");

    // A complete show: every value is stored again.
    CloseSettings();
    ShowSettings();
    ASSERT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    Parts(w).restoreBox_.SetChecked(true);
    Click(Parts(w).applyButton_);
    EXPECT_EQ(Stored("Image", "restore"), "1");
}

// While the application is minimized the system hides the open settings window; the
// settings command then brings it back as it was, without a new show.
TEST_F(SettingsWindowTest, SettingsCommandWhileMinimizedKeepsTheEdits) {
    WriteSettings(StoredOptions("0", "9", "0"));
    ShowSettings();
    SettingsWindow& w = *window_;
    Click(Parts(w).incrementalBox_);
    Type(Parts(w).intervalEdit_, "3");
    ui::Application& app = ui::Application::Instance();
    SendMessageW(app.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    PumpMessagesFor(30);
    ASSERT_TRUE(app.Minimized());
    RecordHandlers();
    Main().settingsItem_.OnClick();
    PumpMessagesFor(30);
    EXPECT_FALSE(app.Minimized());
    EXPECT_TRUE(w.Visible());
    EXPECT_TRUE(handlersRun_.empty());
    EXPECT_TRUE(Parts(w).incrementalBox_.Checked());
    EXPECT_EQ(Parts(w).intervalEdit_.Text(), "3");
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
}

}  // namespace
}  // namespace testing_support
