// The grown tray menu on the real main window: its items as the system shows them,
// and what each does, the exclusion file included.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/behaviour_window.h"
#include "app/settings_window.h"
#include "base/text.h"
#include "main_window_fixture.h"
#include "slideshow/exclusions.h"
#include "slideshow/random_pick.h"

namespace testing_support {
namespace {

// One menu entry as read back from the system; the defaulted equality lets a whole menu be checked
// with a single EXPECT_EQ against a vector of expected entries.
struct ShownItem {
    std::string text;  // empty for a separator
    bool separator, checked;
    bool operator==(const ShownItem&) const = default;
};

class TrayMenuTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The exclusion file is cleared before the window starts, so a file left by an earlier run
        // cannot drop pictures and change the counts of four below.
        slideshow::ExclusionList(slideshow::ExclusionFilePath()).Clear();
        // Four 8x8 pictures, p0 to p3, differing only in the red value 0 to 3, so the list starts
        // with four entries.
        for (int i = 0; i < 4; ++i) pictureDir_.AddFile("p" + std::to_string(i) + ".bmp", SolidBmp(8, 8, RGB(i, 0, 0)));
        std::vector<SettingLine> file = FullSettings(pictureDir_.Path() + "\\");
        file.push_back({"Extras", "NoRepeats", "1"});
        WriteSettings(file);
        // Restart comes after WriteSettings so the window loads the settings just written,
        // NoRepeats included.
        Restart();
        // Shell calls are recorded as "verb|file|parameters" instead of run, with null parameters
        // written as "(none)"; returning 42 is above 32, which ShellExecute callers read as
        // success.
        app::SetShellExecute([this](HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR, INT) {
            shellCalls_.push_back(std::string(verb) + "|" + file + "|" + (parameters ? parameters : "(none)"));
            return reinterpret_cast<HINSTANCE>(42);
        });
    }
    void TearDown() override {
        // The hook is reset before the window is destroyed, and the exclusion file is cleared
        // again so the next test starts without it.
        app::SetShellExecute(nullptr);
        Destroy();
        slideshow::ExclusionList(slideshow::ExclusionFilePath()).Clear();
    }
    // The menu as the right click on the icon opens it.
    std::vector<ShownItem> OpenMenu() {
        std::vector<ShownItem> shown;
        // The first callback right-clicks the tray icon; the second reads the menu while it is
        // open; opened is false when no menu appeared.
        const bool opened =
            WhileMenuOpen([&] { TrayAction(WM_RBUTTONUP); },
                          [&](HMENU menu) {
                              for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                                  wchar_t text[64] = L"";
                                  MENUITEMINFOW info{};
                                  info.cbSize = sizeof info;
                                  // Only type, state and text are asked for; the text is copied
                                  // into the 64-character buffer, and longer captions come back
                                  // cut short.
                                  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
                                  info.dwTypeData = text;
                                  info.cch = 64;
                                  GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
                                  // The text is narrowed so it compares with the std::string
                                  // captions of the expected menu.
                                  shown.push_back({base::Narrow(text), (info.fType & MFT_SEPARATOR) != 0,
                                                   (info.fState & MFS_CHECKED) != 0});
                              }
                          });
        EXPECT_TRUE(opened) << "no menu opened";
        return shown;
    }
    std::vector<std::string> shellCalls_;
};

TEST_F(TrayMenuTest, ItemsInOrderWithTheSeparatorAndThePauseCheck) {
    auto menu = [](bool paused) {
        return std::vector<ShownItem>{
            {"Следующая", false, false},
            {"Предыдущая", false, false},
            {"Пауза", false, paused},
            {"Открыть папку с картинкой", false, false},
            {"Не показывать эту картинку", false, false},
            {"", true, false},
            {"Настройки", false, false},
            {"Выход", false, false},
        };
    };
    // Running, as after a start (the fixture stops the timer behind the command's back).
    Main().slideTimer_.SetEnabled(true);
    EXPECT_EQ(OpenMenu(), menu(false));
    // Clicking the item pauses: the timer stops, the label shows "Пауза" and the item becomes
    // checked.
    Main().pauseItem_.OnClick();
    EXPECT_FALSE(Main().slideTimer_.Enabled());
    EXPECT_EQ(Main().pauseLabel_.Caption(), "Пауза");
    EXPECT_EQ(OpenMenu(), menu(true));
    // The pause button and the item are one command: the check follows either.
    Main().pauseButton_.Click();
    EXPECT_EQ(Main().pauseLabel_.Caption(), "");
    EXPECT_EQ(OpenMenu(), menu(false));
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

TEST_F(TrayMenuTest, OpenFolderSelectsThePictureInExplorer) {
    // With no picture shown yet, the shell hook must stay untouched.
    Main().openFolderItem_.OnClick();  // nothing shown yet: nothing opens
    EXPECT_TRUE(shellCalls_.empty());
    Main().nextItem_.OnClick();
    Main().openFolderItem_.OnClick();
    // Explorer gets "/select," and the quoted path of the current picture, so the folder opens
    // with it selected.
    EXPECT_EQ(shellCalls_,
              std::vector<std::string>{"open|explorer.exe|/select,\"" + Main().slideshow_.Current() + "\""});
}

TEST_F(TrayMenuTest, ExcludedPictureLeavesTheListTheFileKeepsItAndReturnAllBringsItBack) {
    const std::string file = slideshow::ExclusionFilePath();
    Main().nextItem_.OnClick();
    const std::string excluded = Main().slideshow_.Current();
    Main().excludeItem_.OnClick();
    // The excluded picture leaves the list at once, 4 becoming 3, and the caption shows the new
    // count before the path.
    EXPECT_EQ(Main().slideshow_.List().Count(), 3);
    EXPECT_NE(Main().slideshow_.Current(), excluded);
    EXPECT_EQ(form_->Caption(), " [3] " + Main().slideshow_.Current());
    std::vector<std::uint8_t> bytes = ReadFileBytes(file);
    std::wstring wide = base::Widen(excluded);
    // Each UTF-16 unit becomes at most three UTF-8 bytes, so this size is enough; the result is
    // then cut to the length the conversion returns.
    std::string utf8(wide.size() * 3, '\0');
    utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                        utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    // The file holds only the excluded path in UTF-8, ending in CRLF.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), utf8 + "\r\n");
    // Going back never reaches it.
    form_->StepBack();
    EXPECT_NE(Main().slideshow_.Current(), excluded);
    // Six new picks among the three remaining pictures all miss the excluded one.
    for (int i = 0; i < 6; ++i) {
        form_->ShowNewPick();
        EXPECT_NE(Main().slideshow_.Current(), excluded);
    }

    // After a restart the walk leaves it out; the behaviour window counts it.
    Restart();
    EXPECT_EQ(Main().slideshow_.List().Count(), 3);
    EXPECT_EQ(form_->Caption(), "Картинки [3]");
    form_->ShowBehaviourWindow();
    BehaviourWindowParts options = Behaviour();
    EXPECT_EQ(options.excludedText_.Text(), "Исключено картинок: 1");
    EXPECT_TRUE(options.returnAllButton_.Enabled());
    SendMessageW(options.returnAllButton_.Handle(), BM_CLICK, 0, 0);
    // Return all empties the count, disables its own button and deletes the file.
    EXPECT_EQ(options.excludedText_.Text(), "Исключено картинок: 0");
    EXPECT_FALSE(options.returnAllButton_.Enabled());
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    Restart();
    EXPECT_EQ(Main().slideshow_.List().Count(), 4);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// The exclusion file cannot be written: a box, and the picture stays in the list.
TEST_F(TrayMenuTest, ExclusionThatCannotBeStoredChangesNothing) {
    Main().nextItem_.OnClick();
    const std::string shown = Main().slideshow_.Current();
    const std::string file = slideshow::ExclusionFilePath();
    // A directory with the file's name makes the write fail.
    ASSERT_TRUE(CreateDirectoryA(file.c_str(), nullptr));
    // Guarded runs the click the way the menu does, turning the failure into an error box.
    ui::Guarded([&] { Main().excludeItem_.OnClick(); });  // as the menu runs it
    // The directory is removed before any ASSERT can end the test, so later tests can write the
    // file.
    RemoveDirectoryA(file.c_str());
    std::vector<std::string> boxes = TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 equal to 0 means the message begins with this text and the path.
    EXPECT_EQ(boxes[0].rfind("Cannot create file " + file, 0), 0u);
    EXPECT_EQ(Main().slideshow_.List().Count(), 4);
    EXPECT_EQ(Main().slideshow_.Current(), shown);
}

}  // namespace
}  // namespace testing_support
