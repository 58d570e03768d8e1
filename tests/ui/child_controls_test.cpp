// The window layer's child controls as real windows of the system's classes, driven by
// the messages the system sends for the mouse and the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/handles.h"
#include "test_support.h"
#include "ui/application.h"
#include "ui/child_controls.h"
#include "ui/dpi.h"
#include "ui/font.h"
#include "ui/form.h"

namespace testing_support {
namespace {

constexpr COLORREF kBackground = RGB(200, 220, 180);
constexpr COLORREF kLinkColour = RGB(0, 0x80, 0xC0);
const HCURSOR kHand = LoadCursor(nullptr, IDC_HAND);

// Every kind of child control on a group box that fills a fixed tool window.
class ChildControlsTest : public testing::Test {
protected:
    // The font of a program without designed captions: the main window's tests, in the
    // same process, give it the program's.
    static void SetUpTestSuite() { ui::FitFormFontTo({}); }

    ChildControlsTest() {
        form_.SetColor(kBackground);
        form_.Show();
        SetForegroundWindow(form_.Handle());
        PumpMessagesFor(50);
    }
    ~ChildControlsTest() override {
        form_.Hide();
        TakeErrorBoxes();
    }

    // Presses and releases a key as the keyboard does, through the application's loop.
    void PressKey(WORD key, bool shift = false) {
        std::vector<INPUT> inputs;
        auto add = [&](WORD vk, DWORD flags) {
            INPUT in{};
            in.type = INPUT_KEYBOARD;
            in.ki.wVk = vk;
            in.ki.dwFlags = flags;
            inputs.push_back(in);
        };
        if (shift) add(VK_SHIFT, 0);
        add(key, 0);
        add(key, KEYEVENTF_KEYUP);
        if (shift) add(VK_SHIFT, KEYEVENTF_KEYUP);
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        PumpMessagesFor(30);
    }

    // Moves the mouse to a point of a window's client area, as the user does.
    void MoveMouseTo(HWND window, int x, int y) {
        POINT p{x, y};
        ClientToScreen(window, &p);
        SetCursorPos(p.x, p.y);
        PumpMessagesFor(30);
    }

    // A left click at a point of a window's client area, as the system delivers it.
    static void Click(HWND window, int x, int y) {
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    ui::Form form_{"Тест", 252, 251};
    ui::GroupBox group_{form_, {1, 1, 249, 248}, "Изображение"};
    ui::CheckBox first_{group_, {8, 16, 129, 17}, "Сохранять пропорции"};
    ui::CheckBox second_{group_, {8, 37, 97, 17}, "По центру"};
    ui::BevelLine bevel_{group_, {0, 80, 249, 1}};
    ui::LabeledEdit edit_{group_, {8, 168, 41, 21}, "Интервал обновления (сек)", "4"};
    ui::LinkEdit link_{group_, {96, 166, 121, 17}, "http://zorvane.test", kLinkColour};
    ui::PushButton button_{group_, {160, 223, 75, 17}, "Применить"};
};

// ---- check box rule --------------------------------------------------------------

TEST_F(ChildControlsTest, CheckBoxRule) {
    enum class Act { SetSame, SetOther, ButtonClick, MouseClick, SpaceKey };
    struct Case {
        bool initial;
        Act act;
        bool enabled;
        bool after;
        int runs;
    } cases[] = {
        {false, Act::SetSame, true, false, 0},      {true, Act::SetSame, true, true, 0},
        {false, Act::SetOther, true, true, 1},      {true, Act::SetOther, true, false, 1},
        {false, Act::ButtonClick, true, true, 1},   {true, Act::ButtonClick, true, false, 1},
        {false, Act::MouseClick, true, true, 1},    {true, Act::MouseClick, true, false, 1},
        {false, Act::SpaceKey, true, true, 1},      {true, Act::SpaceKey, true, false, 1},
        {false, Act::ButtonClick, false, false, 0}, {true, Act::SetOther, false, false, 1},
    };
    for (const Case& c : cases) {
        first_.OnClick = nullptr;
        first_.SetEnabled(true);
        first_.SetChecked(c.initial);
        first_.SetFocus();
        first_.SetEnabled(c.enabled);
        std::vector<bool> seen;  // the state each run of the handler found
        first_.OnClick = [&] { seen.push_back(first_.Checked()); };
        switch (c.act) {
        case Act::SetSame: first_.SetChecked(c.initial); break;
        case Act::SetOther: first_.SetChecked(!c.initial); break;
        case Act::ButtonClick: SendMessageW(first_.Handle(), BM_CLICK, 0, 0); break;
        case Act::MouseClick: Click(first_.Handle(), 5, 8); break;
        case Act::SpaceKey: PressKey(VK_SPACE); break;
        }
        PumpMessagesFor(20);
        std::string name = "case " + std::to_string(&c - cases);
        EXPECT_EQ(first_.Checked(), c.after) << name;
        EXPECT_EQ(static_cast<int>(seen.size()), c.runs) << name;
        for (bool state : seen) EXPECT_EQ(state, c.after) << name;
        EXPECT_EQ(SendMessageW(first_.Handle(), BM_GETCHECK, 0, 0), c.after ? BST_CHECKED : BST_UNCHECKED) << name;
    }
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// A failure in the handler goes where the change came from: to the code that set the
// state, or to the error box for a click. The state has changed in both cases.
TEST_F(ChildControlsTest, CheckBoxHandlerFailure) {
    first_.OnClick = [] { throw base::Error("Unable to write to C:\\settings.ini"); };
    EXPECT_THROW(first_.SetChecked(true), base::Error);
    EXPECT_TRUE(first_.Checked());
    EXPECT_TRUE(TakeErrorBoxes().empty());

    SendMessageW(first_.Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(first_.Checked());
    EXPECT_EQ(TakeErrorBoxes(), (std::vector<std::string>{"Unable to write to C:\\settings.ini."}));
}

TEST_F(ChildControlsTest, PushButtonRunsOnceForEachPress) {
    int runs = 0;
    button_.OnClick = [&] { ++runs; };
    SendMessageW(button_.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(runs, 1);
    Click(button_.Handle(), 10, 8);
    EXPECT_EQ(runs, 2);
    button_.SetFocus();
    PressKey(VK_SPACE);
    EXPECT_EQ(runs, 3);
    button_.SetEnabled(false);
    SendMessageW(button_.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(GetWindowLongPtrW(button_.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);  // never the default

    button_.SetEnabled(true);
    button_.OnClick = [] { throw base::Error("'abc' is not a valid integer value"); };
    SendMessageW(button_.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeErrorBoxes(), (std::vector<std::string>{"'abc' is not a valid integer value."}));
}

// ---- keyboard navigation ---------------------------------------------------------

TEST_F(ChildControlsTest, TabVisitsTheControlsInTabOrder) {
    first_.SetTabOrder(0);
    second_.SetTabOrder(4);
    edit_.SetTabOrder(1);
    button_.SetTabOrder(2);
    link_.SetTabOrder(3);
    SetFocus(form_.Handle());  // the form hands the focus to the first in tab order
    PumpMessagesFor(20);
    ASSERT_TRUE(first_.Focused());

    std::vector<HWND> forward, backward;
    for (int i = 0; i < 5; ++i) {
        PressKey(VK_TAB);
        forward.push_back(GetFocus());
    }
    for (int i = 0; i < 5; ++i) {
        PressKey(VK_TAB, true);
        backward.push_back(GetFocus());
    }
    EXPECT_EQ(forward,
              (std::vector<HWND>{edit_.Handle(), button_.Handle(), link_.Handle(), second_.Handle(), first_.Handle()}));
    EXPECT_EQ(backward,
              (std::vector<HWND>{second_.Handle(), link_.Handle(), button_.Handle(), edit_.Handle(), first_.Handle()}));

    // A disabled control is passed over.
    button_.SetEnabled(false);
    edit_.SetFocus();
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), link_.Handle());

    // The focus comes back to where it was when the form is shown again.
    form_.Hide();
    PumpMessagesFor(20);
    form_.Show();
    SetForegroundWindow(form_.Handle());
    PumpMessagesFor(50);
    EXPECT_EQ(GetFocus(), link_.Handle());
}

TEST_F(ChildControlsTest, TabOrderDefaultsToCreationAndTiesKeepIt) {
    std::vector<const ui::ChildControl*> made{&first_, &second_, &bevel_, &edit_, &edit_.Label(), &link_, &button_};
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->TabOrder(), static_cast<int>(i));
    // The host's children, top of the stacking order first, after giving two the same order.
    link_.SetTabOrder(0);
    std::vector<HWND> stacked;
    for (HWND w = GetWindow(group_.Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) stacked.push_back(w);
    EXPECT_EQ(stacked, (std::vector<HWND>{first_.Handle(), link_.Handle(), second_.Handle(), bevel_.Handle(),
                                          edit_.Handle(), edit_.Label().Handle(), button_.Handle()}));
}

// ---- edits and the link ----------------------------------------------------------

TEST_F(ChildControlsTest, LabelSitsThreePixelsAboveItsEdit) {
    ui::Bounds label = edit_.Label().GetBounds(), edit = edit_.GetBounds();
    EXPECT_EQ(label.left, edit.left);
    EXPECT_EQ(label.top + label.height + 3, edit.top);
    EXPECT_EQ(label.height, ui::TextExtent("Интервал", form_.Font()).cy);
    EXPECT_EQ(label.width, ui::TextExtent("Интервал обновления (сек)", form_.Font()).cx);
    EXPECT_EQ(edit_.Label().Text(), "Интервал обновления (сек)");
    EXPECT_EQ(edit_.Text(), "4");
    EXPECT_EQ((edit.left), 8);
    EXPECT_EQ((edit.top), 168);

    edit_.SetBounds({20, 100, 41, 21});
    label = edit_.Label().GetBounds();
    EXPECT_EQ(label.left, 20);
    EXPECT_EQ(label.top + label.height + 3, 100);
}

TEST_F(ChildControlsTest, TextsAreWideOnScreenAndProgramTextInCode) {
    wchar_t text[64];
    GetWindowTextW(group_.Handle(), text, 64);
    EXPECT_STREQ(text, L"Изображение");
    GetWindowTextW(first_.Handle(), text, 64);
    EXPECT_STREQ(text, L"Сохранять пропорции");
    SetWindowTextW(edit_.Handle(), L"Ёлка 7");
    EXPECT_EQ(edit_.Text(), "Ёлка 7");
    EXPECT_EQ(edit_.Text(), std::string("\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 7"));  // UTF-8 bytes
    button_.SetText("Готово");
    GetWindowTextW(button_.Handle(), text, 64);
    EXPECT_STREQ(text, L"Готово");
}

TEST_F(ChildControlsTest, FontsAreTheFormsFont) {
    for (const ui::ChildControl* c :
         std::vector<const ui::ChildControl*>{&group_, &first_, &edit_, &edit_.Label(), &button_})
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c->Handle(), WM_GETFONT, 0, 0)), form_.Font());
    LOGFONTW font{}, link{};
    GetObjectW(form_.Font(), sizeof font, &font);
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(link_.Handle(), WM_GETFONT, 0, 0)), sizeof link, &link);
    // The designed face where the system really has it; else the shell's dialog font,
    // whose widths are the designed face's, not those of a stand-in.
    base::GdiObject<HFONT> designed(
        CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Sans Serif"));
    const wchar_t* face = lstrcmpiW(ui::SelectedFace(designed.Get()).c_str(), L"MS Sans Serif") == 0
                              ? L"MS Sans Serif"
                              : L"MS Shell Dlg 2";
    EXPECT_STREQ(font.lfFaceName, face);
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_FALSE(font.lfUnderline);
    EXPECT_STREQ(link.lfFaceName, face);
    EXPECT_EQ(link.lfHeight, -11);
    EXPECT_TRUE(link.lfUnderline);
}

// The colours that reach the screen inside a window.
std::vector<COLORREF> Pixels(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT r;
    GetClientRect(window, &r);
    const base::WindowDc dc(window);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(dc.Get(), x, y));
    return pixels;
}

int Count(const std::vector<COLORREF>& pixels, COLORREF colour) {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
}

TEST_F(ChildControlsTest, LinkShowsItsColourUnderlinedOnTheHostsBackground) {
    std::vector<COLORREF> pixels = Pixels(link_.Handle());
    int width = ui::TextExtent("http://zorvane.test", form_.Font()).cx;
    // The underline alone is a full row of the text in the link's colour.
    EXPECT_GE(Count(pixels, kLinkColour), width);
    EXPECT_EQ(pixels.back(), kBackground);
    EXPECT_EQ(pixels.front(), kBackground);

    link_.SetFontColor(RGB(0, 0, 255));
    EXPECT_EQ(link_.FontColor(), RGB(0, 0, 255));
    pixels = Pixels(link_.Handle());
    EXPECT_GE(Count(pixels, RGB(0, 0, 255)), width);
    EXPECT_EQ(Count(pixels, kLinkColour), 0);

    // Other controls take the host's background too.
    EXPECT_EQ(Pixels(first_.Handle()).back(), kBackground);
    EXPECT_EQ(Pixels(group_.Handle())[static_cast<size_t>(60 * 249 + 100)], kBackground);
}

TEST_F(ChildControlsTest, LinkShowsTheHandCursor) {
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    SendMessageW(link_.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link_.Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), kHand);
    // Over the edit box beside it, the system's own cursor.
    SendMessageW(edit_.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(edit_.Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), kHand);

    // Under Wine a warp of the real pointer is not always applied at once: move it
    // again, from off the link, until the cursor answers, for at most forty moves.
    HCURSOR shown = nullptr;
    for (int attempt = 0; attempt < 40 && shown != kHand; ++attempt) {
        if (attempt > 0) MoveMouseTo(edit_.Handle(), 5, 5);
        MoveMouseTo(link_.Handle(), 20, 5);
        CURSORINFO info{};
        info.cbSize = sizeof info;
        GetCursorInfo(&info);
        shown = info.hCursor;
    }
    EXPECT_EQ(shown, kHand);
}

TEST_F(ChildControlsTest, EnteringTheLinkSelectsNothing) {
    edit_.SetTabOrder(-2);  // before every other
    link_.SetTabOrder(-1);
    edit_.SetText("1234");
    first_.SetFocus();
    edit_.SetFocus();
    ASSERT_TRUE(edit_.Focused());
    PressKey(VK_TAB);
    ASSERT_TRUE(link_.Focused());
    DWORD start = 1, end = 0;
    SendMessageW(link_.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, end);
    // An ordinary edit entered by Tab has its text selected.
    PressKey(VK_TAB, true);
    ASSERT_TRUE(edit_.Focused());
    SendMessageW(edit_.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 4u);
    EXPECT_NE(GetWindowLongPtrW(link_.Handle(), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(GetWindowLongPtrW(link_.Handle(), GWL_STYLE) & WS_BORDER, 0);
    EXPECT_EQ(GetWindowLongPtrW(link_.Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
}

TEST_F(ChildControlsTest, LinkClickAndMouseMove) {
    int clicks = 0, moves = 0;
    link_.OnClick = [&] { ++clicks; };
    link_.OnMouseMove = [&] { ++moves; };
    Click(link_.Handle(), 10, 5);
    EXPECT_EQ(clicks, 1);
    // Pressed on the link, released off it: no click.
    SendMessageW(link_.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    SendMessageW(link_.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 60));
    EXPECT_EQ(clicks, 1);
    // Released on it without a press there first: no click.
    SendMessageW(link_.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
    EXPECT_EQ(clicks, 1);
    MoveMouseTo(link_.Handle(), 30, 6);
    EXPECT_GE(moves, 1);

    link_.OnClick = [] { throw base::Error("Cannot open file x"); };
    Click(link_.Handle(), 10, 5);
    EXPECT_EQ(TakeErrorBoxes(), (std::vector<std::string>{"Cannot open file x."}));
}

// ---- the group box ---------------------------------------------------------------

TEST_F(ChildControlsTest, GroupBoxReportsMouseMovesOverItsBareAreaOnly) {
    // Where the mouse was for each move the group box reported. Under Wine a moved
    // cursor also comes back later as a move at its former place (the X server's echo
    // of the warp), so a case looks only for reports at its own point.
    std::vector<POINT> reported;
    group_.OnMouseMove = [&] {
        DWORD pos = GetMessagePos();
        reported.push_back({static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))});
    };
    struct Case {
        const char* where;
        HWND window;
        int x, y;
        bool reported;
    } cases[] = {
        {"bare, left", group_.Handle(), 4, 120, true},
        {"bare, right", group_.Handle(), 200, 60, true},
        {"check box", first_.Handle(), 20, 8, false},
        {"check box beyond its text", first_.Handle(), 125, 8, false},
        {"bevel line", bevel_.Handle(), 100, 0, false},
        {"edit", edit_.Handle(), 10, 10, false},
        {"edit's label", edit_.Label().Handle(), 10, 5, false},
        {"link", link_.Handle(), 10, 5, false},
        {"button", button_.Handle(), 30, 8, false},
        {"bare again", group_.Handle(), 240, 200, true},
    };
    for (const Case& c : cases) {
        reported.clear();
        MoveMouseTo(c.window, c.x, c.y);
        POINT target{c.x, c.y};
        ClientToScreen(c.window, &target);
        ASSERT_EQ(WindowFromPoint(target), c.window) << c.where;
        bool here =
            std::any_of(reported.begin(), reported.end(), [&](POINT p) { return p.x == target.x && p.y == target.y; });
        EXPECT_EQ(here, c.reported) << c.where;
    }
    // A click on the bare area takes no focus and runs nothing.
    first_.SetFocus();
    Click(group_.Handle(), 200, 60);
    EXPECT_TRUE(first_.Focused());
}

// A caption that does not fit its room in the forms' font makes the font smaller until
// it does, where the face is a stand-in for the designed one; one that fits leaves the
// designed height.
TEST(FormFont, FitsTheDesignedCaptions) {
    base::ScopeExit designless([] { ui::FitFormFontTo({}); });
    const bool standIn = ui::DefaultFontFace(96) != L"MS Sans Serif";
    const std::string caption = "Восстановить обои после закрытия";
    struct Case {
        ui::CaptionPlace place;
        int width;
        bool shrinks;  // with a stand-in face
    } cases[] = {{ui::CaptionPlace::AfterCheckGlyph, 400, false},
                 {ui::CaptionPlace::InButton, 400, false},
                 {ui::CaptionPlace::AfterCheckGlyph, 200, true},
                 {ui::CaptionPlace::InButton, 190, true}};
    for (const Case& c : cases) {
        ui::FitFormFontTo({{caption, c.place, c.width}});
        for (int dpi : {96, 144}) {
            HFONT font = ui::DefaultFont(dpi);
            LOGFONTW logFont{};
            GetObjectW(font, sizeof logFont, &logFont);
            const int designed = ui::ScaleToDpi(11, dpi);
            if (standIn && c.shrinks) {
                EXPECT_LT(-logFont.lfHeight, designed) << c.width << " at " << dpi;
                EXPECT_LE(ui::TextExtent(caption, font).cx, ui::CaptionRoom(c.place, c.width, dpi));
            } else {
                EXPECT_EQ(-logFont.lfHeight, designed) << c.width << " at " << dpi;
            }
            LOGFONTW underlined{};
            GetObjectW(ui::DefaultUnderlinedFont(dpi), sizeof underlined, &underlined);
            EXPECT_EQ(underlined.lfHeight, logFont.lfHeight);
        }
    }
    // The room a control leaves its caption: a check box less its glyph and gap, a
    // button less its two edges.
    EXPECT_EQ(ui::CaptionRoom(ui::CaptionPlace::AfterCheckGlyph, 129, 96), 112);
    EXPECT_EQ(ui::CaptionRoom(ui::CaptionPlace::InButton, 75, 96), 69);
    EXPECT_EQ(ui::CaptionRoom(ui::CaptionPlace::AfterCheckGlyph, 129, 144), 194 - 20 - 6);
}

// ---- the secondary form ----------------------------------------------------------

TEST(ToolWindowForm, FixedToolWindowWithCloseButtonOnly) {
    ui::Form form("Настройки", 252, 251);
    EXPECT_EQ(form.ClientWidth(), 252);
    EXPECT_EQ(form.ClientHeight(), 251);
    EXPECT_EQ(form.Caption(), "Настройки");
    wchar_t text[32];
    GetWindowTextW(form.Handle(), text, 32);
    EXPECT_STREQ(text, L"Настройки");
    EXPECT_FALSE(form.Visible());
    EXPECT_NE(ui::Application::Instance().MainForm(), &form);
    EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), ui::Application::Instance().Handle());
    LONG_PTR style = GetWindowLongPtrW(form.Handle(), GWL_STYLE);
    LONG_PTR ex = GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(ex & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(form.GetBorderStyle(), ui::BorderStyle::ToolWindow);
}

TEST(ToolWindowForm, CloseButtonRunsOnCloseThenHides) {
    struct Case {
        const char* name;
        std::function<void(ui::CloseAction&)> handler;
        bool visibleAfter;
        std::vector<std::string> boxes;
    } cases[] = {
        {"no answer", [](ui::CloseAction&) {}, false, {}},
        {"stays open", [](ui::CloseAction& a) { a = ui::CloseAction::None; }, true, {}},
        {"throws",
         [](ui::CloseAction&) { throw base::Error("'' is not a valid integer value"); },
         false,
         {"'' is not a valid integer value."}},
    };
    for (const Case& c : cases) {
        ui::Form form("Настройки", 100, 80);
        int runs = 0;
        form.OnClose = [&](ui::CloseAction& action) {
            EXPECT_EQ(action, ui::CloseAction::Hide);
            ++runs;
            c.handler(action);
        };
        form.Show();
        SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        PumpMessagesFor(20);
        EXPECT_EQ(runs, 1) << c.name;
        EXPECT_EQ(form.Visible(), c.visibleAfter) << c.name;
        EXPECT_EQ(TakeErrorBoxes(), c.boxes) << c.name;
        EXPECT_FALSE(ui::Application::Instance().Terminated()) << c.name;
    }
}

}  // namespace
}  // namespace testing_support
