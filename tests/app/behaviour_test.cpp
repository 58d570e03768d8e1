// The behaviour window and the slideshow's additions on the real main window: no
// repeats, back and forth, and a settings file of today left as it is.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/behaviour_window.h"
#include "app/settings_window.h"
#include "app/user_busy.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "main_window_fixture.h"
#include "slideshow/folder_chooser.h"
#include "slideshow/random_pick.h"
#include "graphics/wic_codecs.h"
#include "system_encoder.h"

namespace testing_support {
namespace {

using app::BehaviourWindow;

std::string Stored(const std::string& section, const std::string& key) {
    return settings::IniFile(settings::SettingsFilePath()).ReadString(section, key);
}

std::vector<std::uint8_t> SettingsBytes() { return ReadFileBytes(settings::SettingsFilePath()); }

class BehaviourTest : public MainWindowTest {
protected:
    // Seven pictures; the file of today with the given lines after it.
    void SetUp() override {
        for (int i = 0; i < 7; ++i) pictureDir_.AddFile("p" + std::to_string(i) + ".bmp", SolidBmp(8, 8, RGB(i, 0, 0)));
    }
    std::vector<SettingLine> Today(const std::vector<SettingLine>& extra = {}) const {
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        lines.insert(lines.end(), extra.begin(), extra.end());
        return lines;
    }
    // A run as the start-up makes it: the main window, then its two other windows.
    void Start(const std::vector<SettingLine>& file) {
        WriteSettings(file);
        Restart();
    }
    // Changes the picture n times, a clock second apart, as the timer does.
    std::vector<std::string> Changes(int n) {
        std::vector<std::string> shown;
        for (int i = 0; i < n; ++i) {
            Main().slideshow_.SetClock([s = ++second_] { return s; });
            Main().slideshow_.SetCountdown(1);
            form_->OnSlideTick();
            shown.push_back(Main().slideshow_.Current());
        }
        return shown;
    }
    static void Click(ui::ChildControl& control) {
        SendMessageW(control.Handle(), BM_CLICK, 0, 0);
        PumpMessagesFor(20);
    }
    // Whether this process can register Ctrl+Alt+key itself: false while the
    // program (or anyone else) holds it.
    static bool CombinationFree(UINT key) {
        if (!RegisterHotKey(nullptr, 0xB00, MOD_CONTROL | MOD_ALT, key)) return false;
        UnregisterHotKey(nullptr, 0xB00);
        return true;
    }
    std::time_t second_ = 1700000000;
};

// ---- the behaviour window ----------------------------------------------------------

TEST_F(BehaviourTest, MoreButtonSitsInFreeSpaceAndOpensTheOptionsWindow) {
    Start(Today());
    app::SettingsWindow& s = *Main().settingsWindow_;
    EXPECT_EQ(Parts(s).moreButton_.Text(), "Дополнительно…");  // the one-character ellipsis
    EXPECT_EQ(GetParent(Parts(s).moreButton_.Handle()), Parts(s).imageGroup_.Handle());
    // Overlaps none of the designed controls and stays inside the group box.
    ui::Bounds more = Parts(s).moreButton_.GetBounds();
    RECT moreRect{more.left, more.top, more.left + more.width, more.top + more.height};
    RECT group{0, 0, Parts(s).imageGroup_.GetBounds().width, Parts(s).imageGroup_.GetBounds().height};
    RECT inside;
    IntersectRect(&inside, &moreRect, &group);
    EXPECT_TRUE(EqualRect(&inside, &moreRect));
    for (ui::ChildControl* c : std::vector<ui::ChildControl*>{
             &Parts(s).proportionalBox_, &Parts(s).centerBox_, &Parts(s).incrementalBox_, &Parts(s).pictureBevel_,
             &Parts(s).desktopBox_, &Parts(s).restoreBox_, &Parts(s).realSizeBox_, &Parts(s).wallpaperBevel_,
             &Parts(s).intervalEdit_, &Parts(s).homeLink_, &Parts(s).blogLink_, &Parts(s).stayOnTopBox_,
             &Parts(s).autostartBox_, &Parts(s).applyButton_}) {
        ui::Bounds b = c->GetBounds();
        RECT r{b.left, b.top, b.left + b.width, b.top + b.height}, overlap;
        EXPECT_FALSE(IntersectRect(&overlap, &r, &moreRect)) << c->Text();
    }
    EXPECT_FALSE(Main().behaviourWindow_->Visible());
    form_->ShowSettingsWindow();
    Click(Parts(s).moreButton_);
    ASSERT_TRUE(Main().behaviourWindow_->Visible());
    EXPECT_EQ(Main().behaviourWindow_->Caption(), "Дополнительно");
    EXPECT_EQ(Main().behaviourWindow_->GetBorderStyle(), ui::BorderStyle::ToolWindow);
    // The stored main window stays on top; the behaviour window keeps above it.
    ASSERT_EQ(form_->GetFormStyle(), ui::FormStyle::StayOnTop);
    EXPECT_NE(GetWindowLongPtrW(Main().behaviourWindow_->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // Centred over the main window, as the settings window is.
    EXPECT_EQ(Main().behaviourWindow_->Left(),
              std::max(0, form_->Left() + (form_->Width() - Main().behaviourWindow_->Width()) / 2));
    EXPECT_EQ(Main().behaviourWindow_->Top(),
              std::max(0, form_->Top() + (form_->Height() - Main().behaviourWindow_->Height()) / 2));
    EXPECT_FALSE(Behaviour().noRepeatsBox_.Checked());
    EXPECT_EQ(Behaviour().noRepeatsBox_.Text(), "Без повторов");
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

TEST_F(BehaviourTest, ApplyStoresTheSectionAndCloseUndoesNothing) {
    Start(Today());
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    Behaviour().noRepeatsBox_.SetChecked(true);
    EXPECT_FALSE(Main().behaviour_.noRepeats);  // nothing before Apply
    Click(Behaviour().applyButton_);
    EXPECT_EQ(Stored("Extras", "NoRepeats"), "1");
    EXPECT_TRUE(Main().behaviour_.noRepeats);
    SendMessageW(Main().behaviourWindow_->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpMessagesFor(20);
    EXPECT_FALSE(Main().behaviourWindow_->Visible());
    EXPECT_TRUE(Main().behaviour_.noRepeats);
    // Shown again, the box shows what is stored; switched off and applied, it is off.
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    EXPECT_TRUE(Behaviour().noRepeatsBox_.Checked());
    Behaviour().noRepeatsBox_.SetChecked(false);
    Click(Behaviour().applyButton_);
    EXPECT_EQ(Stored("Extras", "NoRepeats"), "0");
    EXPECT_FALSE(Main().behaviour_.noRepeats);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// "Все форматы изображений" and "Сглаживание": stored by Apply, put into force at
// once: the folder walked again with the system's formats (the count in the caption),
// the view smoothing; switched off, the list is JPEG and BMP again.
TEST_F(BehaviourTest, AllFormatsWalksAgainAndSmoothingReachesTheView) {
    pictureDir_.AddFile("лист.png", EncodeWithSystem(GUID_ContainerFormatPng, {SolidFrame(4, 4, 0xFF3050A0)}));
    const EncodedFrame oneColour{2, 2, {0, 0, 0, 0}, {0xFF102030}};
    pictureDir_.AddFile("кадр.gif", EncodeWithSystem(GUID_ContainerFormatGif, {oneColour}));
    pictureDir_.AddFile("notes.txt", std::string("-"));
    Start(Today());
    ASSERT_EQ(Main().slideshow_.List().Count(), 7);
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    EXPECT_EQ(Behaviour().allFormatsBox_.Text(), "Все форматы изображений");
    EXPECT_EQ(Behaviour().smoothingBox_.Text(), "Сглаживание");
    EXPECT_FALSE(Behaviour().allFormatsBox_.Checked());
    EXPECT_FALSE(Behaviour().smoothingBox_.Checked());
    struct Step {
        bool allFormats, smoothing;
        int count;
    } steps[] = {{true, false, 9}, {true, true, 9}, {false, true, 7}, {false, false, 7}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.allFormats) + std::to_string(s.smoothing));
        Behaviour().allFormatsBox_.SetChecked(s.allFormats);
        Behaviour().smoothingBox_.SetChecked(s.smoothing);
        Click(Behaviour().applyButton_);
        EXPECT_EQ(Stored("Extras", "AllFormats"), s.allFormats ? "1" : "0");
        EXPECT_EQ(Stored("Extras", "Smoothing"), s.smoothing ? "1" : "0");
        EXPECT_EQ(Main().behaviour_.allFormats, s.allFormats);
        EXPECT_EQ(Main().slideshow_.List().Count(), s.count);
        EXPECT_EQ(form_->Caption(), " [" + std::to_string(s.count) + "]");
        EXPECT_EQ(Main().pictureView_.Smoothing(), s.smoothing);
    }
    // Stored on, a start lists them at once.
    Behaviour().allFormatsBox_.SetChecked(true);
    Click(Behaviour().applyButton_);
    Restart();
    EXPECT_EQ(Main().slideshow_.List().Count(), 9);
    EXPECT_TRUE(Main().pictureView_.Options().formats.SystemFormats());
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// A file of today: every new option off, no box, and a run that changes pictures,
// goes back and opens the behaviour window without Apply leaves it byte for byte.
TEST_F(BehaviourTest, AFileOfTodayStartsWithEverythingOffAndStaysAsItWas) {
    WriteSettings(Today());
    const std::vector<std::uint8_t> before = SettingsBytes();
    Restart();
    EXPECT_TRUE(createBoxes_.empty());
    EXPECT_EQ(Main().behaviour_, settings::BehaviourOptions{});
    Changes(3);
    form_->StepBack();
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    EXPECT_FALSE(Behaviour().noRepeatsBox_.Checked());
    EXPECT_FALSE(Behaviour().hotkeysBox_.Checked());
    EXPECT_FALSE(Behaviour().watchFolderBox_.Checked());
    EXPECT_FALSE(Behaviour().stayOutOfTheWayBox_.Checked());
    EXPECT_FALSE(WatchingFolder());
    EXPECT_TRUE(CombinationFree(VK_RIGHT));
    SendMessageW(Main().behaviourWindow_->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Destroy();
    EXPECT_EQ(SettingsBytes(), before);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// ---- no repeats ------------------------------------------------------------------

TEST_F(BehaviourTest, SevenChangesShowSevenPictures) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    ASSERT_EQ(Main().slideshow_.List().Count(), 7);
    std::vector<std::string> shown = Changes(7);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 7u);
    // The next round again shows every one.
    std::vector<std::string> next = Changes(7);
    EXPECT_EQ(std::set<std::string>(next.begin(), next.end()).size(), 7u);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// The same clock second for every change: the round still gives seven, where the
// designed pick would give one picture seven times.
TEST_F(BehaviourTest, OneClockSecondStillShowsEveryPicture) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    Main().slideshow_.SetClock([] { return std::time_t(5); });
    std::set<std::string> shown;
    for (int i = 0; i < 7; ++i) {
        form_->ShowNewPick();
        shown.insert(Main().slideshow_.Current());
    }
    EXPECT_EQ(shown.size(), 7u);
}

TEST_F(BehaviourTest, ARestartWithTheSameListContinuesTheRound) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    std::vector<std::string> first = Changes(3);
    Restart();  // the exit keeps the round
    EXPECT_EQ(Stored("Extras", "RoundPosition"), "3");
    EXPECT_EQ(Stored("Extras", "RoundCount"), "7");
    EXPECT_EQ(Main().slideshow_.Round().Position(), 3);
    std::vector<std::string> rest = Changes(4);
    std::set<std::string> all(first.begin(), first.end());
    all.insert(rest.begin(), rest.end());
    EXPECT_EQ(all.size(), 7u);

    // A changed list starts a new round.
    Changes(2);
    pictureDir_.AddFile("p7.bmp", SolidBmp(8, 8, RGB(9, 9, 9)));
    Restart();
    EXPECT_FALSE(Main().slideshow_.Round().Started());
    std::vector<std::string> eight = Changes(8);
    EXPECT_EQ(std::set<std::string>(eight.begin(), eight.end()).size(), 8u);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// The kept round goes on only for the same list: the same number of pictures under
// other names starts a new round, and so does a kept round written before the list
// was kept with it (no "RoundList").
TEST_F(BehaviourTest, AKeptRoundGoesOnOnlyForTheSameList) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    Changes(3);
    Restart();
    ASSERT_EQ(Main().slideshow_.Round().Position(), 3);
    const std::string list = Stored("Extras", "RoundList");
    EXPECT_EQ(list.size(), 16u);
    EXPECT_EQ(list.find_first_not_of("0123456789ABCDEF"), std::string::npos) << list;

    // Seven again, one of them renamed while the program was not running.
    Destroy();
    ASSERT_TRUE(MoveFileW(base::Widen(pictureDir_.Path() + "\\p6.bmp").c_str(),
                          base::Widen(pictureDir_.Path() + "\\p6 renamed.bmp").c_str()));
    Restart();
    ASSERT_EQ(Main().slideshow_.List().Count(), 7);
    EXPECT_FALSE(Main().slideshow_.Round().Started());
    EXPECT_EQ(Stored("Extras", "RoundCount"), "7");

    // A file from before: the folder, the count, the seed and the position, no list.
    Destroy();
    Start(Today({{"Extras", "NoRepeats", "1"},
                 {"Extras", "RoundFolder", pictureDir_.Path() + "\\"},
                 {"Extras", "RoundCount", "7"},
                 {"Extras", "RoundSeed", "1"},
                 {"Extras", "RoundPosition", "2"}}));
    EXPECT_FALSE(Main().slideshow_.Round().Started());
    // Its own kept round, with the list, goes on.
    Changes(2);
    Restart();
    EXPECT_EQ(Main().slideshow_.Round().Position(), 2);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// Off, or missing: the designed pick for the clock's second, whatever was kept.
TEST_F(BehaviourTest, OffGivesTheDesignedPick) {
    for (const char* value : std::initializer_list<const char*>{"0", nullptr}) {
        SCOPED_TRACE(value ? value : "missing");
        std::vector<SettingLine> extra = {{"Extras", "RoundFolder", pictureDir_.Path() + "\\"},
                                          {"Extras", "RoundCount", "7"},
                                          {"Extras", "RoundSeed", "1"},
                                          {"Extras", "RoundPosition", "2"}};
        if (value) extra.push_back({"Extras", "NoRepeats", value});
        Start(Today(extra));
        for (std::time_t t : {0, 1, 2, 3, 1700000000, 1700000001, 1700000001}) {
            Main().slideshow_.SetClock([t] { return t; });
            slideshow::RandomPick designed([t] { return t; });
            designed.ReseedFromClock();
            int expected = designed.RandomBelow(7);
            form_->ShowNewPick();
            EXPECT_EQ(Main().slideshow_.Current(), Main().slideshow_.List()[expected]) << t;
        }
        EXPECT_FALSE(Main().slideshow_.Round().Started());
    }
}

// ---- back and forth --------------------------------------------------------------

TEST_F(BehaviourTest, PreviousAndFollowingWalkThePicturesShown) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));  // seven different ones in a row
    std::vector<std::string> shown = Changes(3);
    Main().slideshow_.SetInterval(9);
    Main().slideshow_.SetCountdown(2);
    form_->StepBack();
    EXPECT_EQ(Main().slideshow_.Current(), shown[1]);
    EXPECT_EQ(Main().slideshow_.Countdown(), 9);
    EXPECT_EQ(form_->Caption(), " [7] " + shown[1]);
    form_->StepBack();
    EXPECT_EQ(Main().slideshow_.Current(), shown[0]);
    form_->StepBack();  // nothing older: it stays
    EXPECT_EQ(Main().slideshow_.Current(), shown[0]);
    Main().slideshow_.SetCountdown(2);
    form_->StepForward();
    EXPECT_EQ(Main().slideshow_.Current(), shown[1]);
    EXPECT_EQ(Main().slideshow_.Countdown(), 9);
    form_->StepForward();
    EXPECT_EQ(Main().slideshow_.Current(), shown[2]);
    // Past the newest: a new pick, which is not one of the three.
    form_->StepForward();
    EXPECT_EQ(Main().slideshow_.History().Size(), 4u);
    EXPECT_EQ(std::set<std::string>({shown[0], shown[1], shown[2], Main().slideshow_.Current()}).size(), 4u);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

TEST_F(BehaviourTest, APictureGoneFromTheDiskIsPassedOverWithoutABox) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    std::vector<std::string> shown = Changes(3);
    ASSERT_TRUE(DeleteFileW(base::Widen(shown[1]).c_str()));
    form_->StepBack();
    EXPECT_EQ(Main().slideshow_.Current(), shown[0]);
    form_->StepForward();
    EXPECT_EQ(Main().slideshow_.Current(), shown[2]);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// "Предыдущая" finds a picture whose path is past the classic limit of MAX_PATH.
TEST_F(BehaviourTest, PreviousFindsAPicturePastTheClassicLimit) {
    const std::string relative = std::string(150, 'a') + "\\" + std::string(150, 'b');
    for (const char* name : {"first.bmp", "second.bmp"})
        pictureDir_.AddFile(relative + "\\" + name, SolidBmp(8, 8, RGB(1, 2, 3)));
    std::vector<SettingLine> file = Today({{"Extras", "NoRepeats", "1"}});
    file[0].value = pictureDir_.Path() + "\\" + relative + "\\";
    Start(file);
    ASSERT_EQ(Main().slideshow_.List().Count(), 2);
    std::vector<std::string> shown = Changes(2);
    ASSERT_GT(shown[0].size(), 300u);
    ASSERT_NE(shown[0], shown[1]);
    form_->StepBack();
    EXPECT_EQ(Main().slideshow_.Current(), shown[0]);
    EXPECT_EQ(Main().slideshow_.History().Size(), 2u);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// ---- one spelling of a path ------------------------------------------------------

// The folder stored with its final "\" lists "X\\a.bmp", the folder chooser's answer
// "X\a.bmp": an exclusion made in either holds in the other, and a line written by
// hand in either spelling is honoured.
TEST_F(BehaviourTest, AnExclusionHoldsInEverySpellingOfTheFolder) {
    const std::string folder = pictureDir_.Path();
    Start(Today());
    ASSERT_EQ(Main().slideshow_.Folder(), folder + "\\");
    Changes(1);
    const std::string excluded = Main().slideshow_.Current();
    ASSERT_EQ(excluded.rfind(folder + "\\\\", 0), 0u);  // the doubled separator, as the caption shows it
    form_->ExcludeCurrentPicture();
    ASSERT_EQ(Main().slideshow_.List().Count(), 6);

    slideshow::SetFolderBrowser([&](HWND, const std::string&) { return std::optional<std::string>(folder); });
    struct ResetBrowser {
        ~ResetBrowser() { slideshow::SetFolderBrowser(nullptr); }
    } resetBrowser;
    form_->ChooseFolder();
    EXPECT_EQ(Main().slideshow_.List().Count(), 6);
    ASSERT_EQ(Main().slideshow_.List()[0].rfind(folder + "\\", 0), 0u);
    ASSERT_NE(Main().slideshow_.List()[0][folder.size() + 1], '\\');
    const std::string single = folder + "\\" + excluded.substr(folder.size() + 2);
    for (int i = 0; i < Main().slideshow_.List().Count(); ++i) EXPECT_NE(Main().slideshow_.List()[i], single);
    // Excluded again in the chooser's spelling: no second line.
    TakeAsShown(*form_, single);
    form_->ExcludeCurrentPicture();
    EXPECT_EQ(Main().slideshow_.ExcludedCount(), 1);

    // A line written by hand in the chooser's spelling, the folder stored with its "\".
    Destroy();
    const std::string byHand = folder + "\\p3.bmp\r\n" + folder + "\\\\P5.BMP\r\n";
    WriteFileBytes(slideshow::ExclusionFilePath(), std::vector<std::uint8_t>(byHand.begin(), byHand.end()));
    Start(Today());
    EXPECT_EQ(Main().slideshow_.List().Count(), 5);
    for (int i = 0; i < Main().slideshow_.List().Count(); ++i) {
        EXPECT_FALSE(base::SamePath(Main().slideshow_.List()[i], folder + "\\p3.bmp"));
        EXPECT_FALSE(base::SamePath(Main().slideshow_.List()[i], folder + "\\p5.bmp"));
    }
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// The round kept by a run that chose its folder (no final "\") resumes at the next
// start, which reads the folder with its "\".
TEST_F(BehaviourTest, TheRoundOfAChosenFolderResumes) {
    const std::string folder = pictureDir_.Path();
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    slideshow::SetFolderBrowser([&](HWND, const std::string&) { return std::optional<std::string>(folder); });
    struct ResetBrowser {
        ~ResetBrowser() { slideshow::SetFolderBrowser(nullptr); }
    } resetBrowser;
    form_->ChooseFolder();
    ASSERT_EQ(Main().slideshow_.Folder(), folder);
    std::vector<std::string> first = Changes(3);
    Restart();
    EXPECT_EQ(Stored("Extras", "RoundFolder"), folder);
    EXPECT_EQ(Main().slideshow_.Folder(), folder + "\\");
    EXPECT_TRUE(Main().slideshow_.Round().Started());
    EXPECT_EQ(Main().slideshow_.Round().Position(), 3);
}

// ---- a picture gone from a watched folder -----------------------------------------

// The index the next pick takes at clock second t from a list of n.
int PickAt(std::time_t t, int n) {
    slideshow::RandomPick pick([t] { return t; });
    pick.ReseedFromClock();
    return pick.RandomBelow(n);
}

// With the watch on, a picked picture the list still holds but the disk does not (a
// notification the system never sent) leaves the list without a box, another one is
// shown, and its folder is walked again: what else went from there goes too, before
// the watch reports it. Without the watch the box stands.
TEST_F(BehaviourTest, APictureGoneFromAWatchedFolderLeavesQuietly) {
    pictureDir_.AddFile("sub\\s1.bmp", SolidBmp(8, 8, RGB(1, 1, 1)));
    pictureDir_.AddFile("sub\\s2.bmp", SolidBmp(8, 8, RGB(2, 2, 2)));
    pictureDir_.AddFile("other\\o1.bmp", SolidBmp(8, 8, RGB(3, 3, 3)));
    struct Case {
        const char* name;
        bool watch;
        bool folderRenamed;
    };
    for (const Case& c : {Case{"a file deleted", true, false}, Case{"its folder renamed", true, true},
                          Case{"without the watch", false, false}}) {
        SCOPED_TRACE(c.name);
        Start(Today({{"Extras", "WatchFolder", c.watch ? "1" : "0"}}));
        ASSERT_EQ(Main().slideshow_.List().Count(), 10);
        // The picture the next pick takes: in "sub" for the renamed folder, else one
        // of the seven at the top.
        const std::string top = Main().slideshow_.Folder() + "\\";
        auto wanted = [&](const std::string& path) {
            return c.folderRenamed ? path.rfind(top + "sub\\", 0) == 0 : path.rfind('\\') + 1 == top.size();
        };
        std::time_t t = 1700000000;
        while (!wanted(Main().slideshow_.List()[PickAt(t, 10)])) ++t;
        const std::string gone = Main().slideshow_.List()[PickAt(t, 10)];
        Main().slideshow_.SetClock([t] { return t; });
        if (c.folderRenamed) {
            ASSERT_TRUE(MoveFileW(base::Widen(pictureDir_.Path() + "\\sub").c_str(),
                                  base::Widen(pictureDir_.Path() + "\\sub2").c_str()));
        } else {
            // Two go from its folder; the pick meets one of them.
            const std::string second = top + (gone == top + "p0.bmp" ? "p1.bmp" : "p0.bmp");
            ASSERT_TRUE(DeleteFileW(base::Widen(gone).c_str()));
            ASSERT_TRUE(DeleteFileW(base::Widen(second).c_str()));
        }
        // At once, before the watch's report can come.
        ui::Guarded([&] { form_->ShowNewPick(); });
        std::vector<std::string> boxes = TakeErrorBoxes();
        if (!c.watch) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].rfind("Cannot open file " + gone, 0), 0u) << boxes[0];
            EXPECT_EQ(Main().slideshow_.List().Count(), 10);
            Destroy();
            continue;
        }
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_NE(Main().slideshow_.Current(), gone);
        EXPECT_TRUE(Main().slideshow_.Current().rfind(pictureDir_.Path(), 0) == 0) << Main().slideshow_.Current();
        EXPECT_NE(GetFileAttributesW(base::Widen(Main().slideshow_.Current()).c_str()), INVALID_FILE_ATTRIBUTES);
        // Both of the folder's lost pictures left at once, and nothing else did.
        EXPECT_EQ(Main().slideshow_.List().Count(), 8);
        EXPECT_EQ(form_->Caption(), " [8] " + Main().slideshow_.Current());
        for (int i = 0; i < Main().slideshow_.List().Count(); ++i)
            EXPECT_NE(GetFileAttributesW(base::Widen(Main().slideshow_.List()[i]).c_str()), INVALID_FILE_ATTRIBUTES)
                << Main().slideshow_.List()[i];
        // The watch's own report changes nothing more, the renamed folder apart.
        if (c.folderRenamed) {
            EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.List().Count() == 10; }));
        } else {
            PumpMessagesFor(500);
            EXPECT_EQ(Main().slideshow_.List().Count(), 8);
        }
        Destroy();
        // Put the folder back as it was for the next case.
        if (c.folderRenamed)
            ASSERT_TRUE(MoveFileW(base::Widen(pictureDir_.Path() + "\\sub2").c_str(),
                                  base::Widen(pictureDir_.Path() + "\\sub").c_str()));
        else
            for (const char* name : {"p0.bmp", "p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp", "p5.bmp", "p6.bmp"})
                pictureDir_.AddFile(name, SolidBmp(8, 8, RGB(4, 4, 4)));
    }
}

// ---- hotkeys ---------------------------------------------------------------------

// Another program holding Ctrl+Alt+key while it lives: the test's helper executable.
class CombinationHeldElsewhere {
public:
    explicit CombinationHeldElsewhere(UINT key, UINT modifiers = MOD_CONTROL | MOD_ALT) {
        const std::string name = "ZorvaneHotkeyHolder" + std::to_string(GetCurrentProcessId());
        ready_.Reset(CreateEventA(nullptr, TRUE, FALSE, (name + ".ready").c_str()));
        release_.Reset(CreateEventA(nullptr, TRUE, FALSE, (name + ".release").c_str()));
        std::string command = "\"" + ExeDir() + "hotkey_holder.exe\" " + std::to_string(key) + " " + name + " " +
                              std::to_string(modifiers);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return;
        process_.Reset(process.hProcess);
        base::KernelObject thread(process.hThread);  // not needed: closed at once
        WaitForSingleObject(ready_.Get(), 30000);
    }
    ~CombinationHeldElsewhere() { Release(); }
    void Release() {
        if (!process_) return;
        SetEvent(release_.Get());
        WaitForSingleObject(process_.Get(), 30000);
        process_.Reset();
    }
    bool Started() const { return static_cast<bool>(process_); }

private:
    base::KernelObject ready_, release_, process_;
};

TEST_F(BehaviourTest, HotkeysFromTheKeyboardChangePauseAndGoBack) {
    Start(Today({{"Extras", "NoRepeats", "1"}, {"Extras", "Hotkeys", "1"}}));
    EXPECT_FALSE(CombinationFree(VK_RIGHT));
    std::vector<std::string> shown = Changes(2);
    Main().slideshow_.SetCountdown(2);
    // Back, then forward through the history, then a new pick.
    ASSERT_TRUE(PressWithCtrlAlt(VK_LEFT));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.Current() == shown[0]; }))
        << Main().slideshow_.Current();
    EXPECT_EQ(Main().slideshow_.Countdown(), 7);  // the picture chosen stays a whole interval
    ASSERT_TRUE(PressWithCtrlAlt(VK_RIGHT));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.Current() == shown[1]; }))
        << Main().slideshow_.Current();
    ASSERT_TRUE(PressWithCtrlAlt(VK_RIGHT));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.Current() != shown[1]; }));
    EXPECT_NE(Main().slideshow_.Current(), shown[0]);
    // Pause and resume: the timer, the label and the menu's check follow.
    const bool running = Main().slideTimer_.Enabled();
    ASSERT_TRUE(PressWithCtrlAlt(VK_PAUSE));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideTimer_.Enabled() != running; }));
    ASSERT_TRUE(PressWithCtrlAlt(VK_PAUSE));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideTimer_.Enabled() == running; }));
    EXPECT_TRUE(TakeErrorBoxes().empty());
    // At exit every combination is let go.
    Destroy();
    for (UINT key : {VK_RIGHT, VK_LEFT, VK_PAUSE}) EXPECT_TRUE(CombinationFree(key)) << key;
}

// One combination held by another program: named in the behaviour window, no box, and
// the others still work; once the other program lets it go, Apply takes it.
TEST_F(BehaviourTest, ACombinationAnotherProgramHoldsIsNamedAndTheOthersWork) {
    CombinationHeldElsewhere holder(VK_RIGHT);
    ASSERT_TRUE(holder.Started());
    ASSERT_FALSE(CombinationFree(VK_RIGHT));
    Start(Today({{"Extras", "NoRepeats", "1"}, {"Extras", "Hotkeys", "1"}}));
    EXPECT_TRUE(createBoxes_.empty());
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    EXPECT_TRUE(Behaviour().hotkeysBox_.Checked());
    EXPECT_EQ(Behaviour().hotkeysTakenText_.Text(), "Занято другой программой:");
    EXPECT_EQ(Behaviour().hotkeysTakenNames_.Text(), "Ctrl+Alt+Вправо");
    // Inside the window, below its box.
    const ui::Bounds names = Behaviour().hotkeysTakenNames_.GetBounds();
    EXPECT_LE(names.left + names.width, Behaviour().group_.GetBounds().width);
    EXPECT_GT(names.top, Behaviour().hotkeysBox_.GetBounds().top);

    std::vector<std::string> shown = Changes(2);
    ASSERT_TRUE(PressWithCtrlAlt(VK_LEFT));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.Current() == shown[0]; }));
    EXPECT_FALSE(CombinationFree(VK_PAUSE));

    holder.Release();
    Click(Behaviour().applyButton_);
    EXPECT_EQ(Behaviour().hotkeysTakenText_.Text(), "");
    EXPECT_EQ(Behaviour().hotkeysTakenNames_.Text(), "");
    EXPECT_FALSE(CombinationFree(VK_RIGHT));
    ASSERT_TRUE(PressWithCtrlAlt(VK_RIGHT));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.Current() == shown[1]; }));

    // Switched off and applied: every combination is free again, and stored off.
    Behaviour().hotkeysBox_.SetChecked(false);
    Click(Behaviour().applyButton_);
    EXPECT_EQ(Stored("Extras", "Hotkeys"), "0");
    for (UINT key : {VK_RIGHT, VK_LEFT, VK_PAUSE}) EXPECT_TRUE(CombinationFree(key)) << key;
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// Whether this process can register the combination itself: false while the program
// (or anyone else) holds it.
bool Free(UINT modifiers, UINT key) {
    if (!RegisterHotKey(nullptr, 0xB01, modifiers, key)) return false;
    UnregisterHotKey(nullptr, 0xB01);
    return true;
}

// The hot-key control's value of a combination: the key, then the HOTKEYF_ flags.
constexpr WORD ControlValue(BYTE key, BYTE flags) { return MAKEWORD(key, flags); }

// Combinations of the user's choice: typed into the behaviour window's hot-key
// controls, stored by Apply in [Extras], registered at once in place of the defaults
// (which are let go), working from the keyboard, shown again by the next run, and a
// chosen one another program holds named under the box.
TEST_F(BehaviourTest, CombinationsTheUserChoseAreStoredRegisteredAndPressed) {
    Start(Today({{"Extras", "NoRepeats", "1"}, {"Extras", "Hotkeys", "1"}}));
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    // The defaults, as the system's control holds them.
    EXPECT_EQ(Behaviour().nextKeyEdit_.Value(), ControlValue(VK_RIGHT, HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT));
    EXPECT_EQ(Behaviour().previousKeyEdit_.Value(), ControlValue(VK_LEFT, HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT));
    EXPECT_EQ(Behaviour().pauseKeyEdit_.Value(), ControlValue(VK_PAUSE, HOTKEYF_CONTROL | HOTKEYF_ALT));
    for (ui::HotkeyEdit* c : {&Behaviour().nextKeyEdit_, &Behaviour().previousKeyEdit_, &Behaviour().pauseKeyEdit_})
        EXPECT_TRUE(c->Enabled());

    // Typed on the keyboard into the control of the next picture; the previous one's
    // cleared (no combination); the pause's set through the control.
    SetForegroundWindow(Main().behaviourWindow_->Handle());
    Behaviour().nextKeyEdit_.SetFocus();
    ASSERT_TRUE(Behaviour().nextKeyEdit_.Focused());
    ASSERT_TRUE(PressCombination({VK_CONTROL, VK_SHIFT}, VK_F9));
    EXPECT_TRUE(PumpMessagesUntil([&] {
        return Behaviour().nextKeyEdit_.Value() == ControlValue(VK_F9, HOTKEYF_CONTROL | HOTKEYF_SHIFT);
    })) << std::hex
        << Behaviour().nextKeyEdit_.Value();
    Behaviour().previousKeyEdit_.SetValue(0);
    Behaviour().pauseKeyEdit_.SetValue(ControlValue('P', HOTKEYF_ALT | HOTKEYF_SHIFT));
    Click(Behaviour().applyButton_);
    EXPECT_EQ(Stored("Extras", "HotkeyNext"), "Ctrl+Shift+120");
    EXPECT_EQ(Stored("Extras", "HotkeyPrevious"), "None");
    EXPECT_EQ(Stored("Extras", "HotkeyPause"), "Alt+Shift+P");
    EXPECT_EQ(Behaviour().hotkeysTakenNames_.Text(), "");
    // The defaults are let go, the chosen ones held.
    for (UINT key : {VK_RIGHT, VK_LEFT, VK_PAUSE, VK_CANCEL}) EXPECT_TRUE(CombinationFree(key)) << key;
    EXPECT_FALSE(Free(MOD_CONTROL | MOD_SHIFT, VK_F9));
    EXPECT_FALSE(Free(MOD_ALT | MOD_SHIFT, 'P'));

    std::vector<std::string> shown = Changes(2);
    form_->StepBack();
    ASSERT_EQ(Main().slideshow_.Current(), shown[0]);
    ASSERT_TRUE(PressCombination({VK_CONTROL, VK_SHIFT}, VK_F9));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.Current() == shown[1]; }))
        << Main().slideshow_.Current();
    const bool running = Main().slideTimer_.Enabled();
    ASSERT_TRUE(PressCombination({VK_MENU, VK_SHIFT}, 'P'));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideTimer_.Enabled() != running; }));
    EXPECT_EQ(Main().pauseLabel_.Caption(), running ? "Пауза" : "");

    // The next run: the stored combinations in the controls and in force; one that
    // another program holds by then is named.
    Destroy();
    CombinationHeldElsewhere holder(VK_F9, MOD_CONTROL | MOD_SHIFT);
    ASSERT_TRUE(holder.Started());
    ASSERT_FALSE(Free(MOD_CONTROL | MOD_SHIFT, VK_F9));
    Restart();
    EXPECT_TRUE(createBoxes_.empty());
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    EXPECT_EQ(Behaviour().nextKeyEdit_.Value(), ControlValue(VK_F9, HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_EQ(Behaviour().previousKeyEdit_.Value(), 0);
    EXPECT_EQ(Behaviour().pauseKeyEdit_.Value(), ControlValue('P', HOTKEYF_ALT | HOTKEYF_SHIFT));
    EXPECT_EQ(Behaviour().hotkeysTakenText_.Text(), "Занято другой программой:");
    EXPECT_EQ(Behaviour().hotkeysTakenNames_.Text(), "Ctrl+Shift+F9");
    EXPECT_FALSE(Free(MOD_ALT | MOD_SHIFT, 'P'));
    for (UINT key : {VK_RIGHT, VK_LEFT, VK_PAUSE}) EXPECT_TRUE(CombinationFree(key)) << key;

    // Switched off, the controls are disabled and every combination is let go.
    Behaviour().hotkeysBox_.SetChecked(false);
    EXPECT_FALSE(Behaviour().nextKeyEdit_.Enabled());
    EXPECT_FALSE(Behaviour().pauseKeyLabel_.Enabled());
    Click(Behaviour().applyButton_);
    EXPECT_TRUE(Free(MOD_ALT | MOD_SHIFT, 'P'));
    EXPECT_EQ(Stored("Extras", "HotkeyPause"), "Alt+Shift+P");  // kept for the next time
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// A key the file cannot hold (a Windows key alone, code 255) is no combination, in
// force as in the file, so the next run holds what this one held.
TEST_F(BehaviourTest, AKeyNoTextHoldsIsNoCombination) {
    Start(Today({{"Extras", "Hotkeys", "1"}}));
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    Behaviour().nextKeyEdit_.SetValue(ControlValue(VK_LWIN, HOTKEYF_CONTROL));
    Behaviour().pauseKeyEdit_.SetValue(ControlValue(255, HOTKEYF_ALT));
    Click(Behaviour().applyButton_);
    EXPECT_EQ(Stored("Extras", "HotkeyNext"), "None");
    EXPECT_EQ(Stored("Extras", "HotkeyPause"), "None");
    EXPECT_EQ(Main().behaviour_.hotkeyCombinations.next, settings::KeyCombination{});
    EXPECT_EQ(Main().behaviour_.hotkeyCombinations.pause, settings::KeyCombination{});
    EXPECT_TRUE(Free(MOD_CONTROL, VK_LWIN));
    EXPECT_TRUE(Free(MOD_ALT, 255));
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// A stored combination that is missing or no combination is the command's default,
// without a box; a combination given to two commands belongs to the first of them.
TEST_F(BehaviourTest, AStoredCombinationThatIsNoneIsTheDefault) {
    Start(Today({{"Extras", "Hotkeys", "1"},
                 {"Extras", "HotkeyNext", "Ctrl+Alt+"},
                 {"Extras", "HotkeyPrevious", "Ctrl+Ctrl+37"},
                 {"Extras", "HotkeyPause", "Ctrl+Alt+300"}}));
    EXPECT_TRUE(createBoxes_.empty());
    EXPECT_EQ(Main().behaviour_.hotkeyCombinations, settings::HotkeyCombinations{});
    for (UINT key : {VK_RIGHT, VK_LEFT, VK_PAUSE, VK_CANCEL}) EXPECT_FALSE(CombinationFree(key)) << key;

    Start(Today(
        {{"Extras", "NoRepeats", "1"}, {"Extras", "Hotkeys", "1"}, {"Extras", "HotkeyPrevious", "ctrl + alt + 39"}}));
    EXPECT_TRUE(createBoxes_.empty());
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    EXPECT_EQ(Behaviour().previousKeyEdit_.Value(),
              ControlValue(VK_RIGHT, HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT));
    EXPECT_EQ(Behaviour().hotkeysTakenNames_.Text(), "");  // its own twice, not another program's
    EXPECT_TRUE(CombinationFree(VK_LEFT));
    std::vector<std::string> shown = Changes(2);
    form_->StepBack();
    ASSERT_TRUE(PressWithCtrlAlt(VK_RIGHT));  // the next picture's, as the first command
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.Current() == shown[1]; }))
        << Main().slideshow_.Current();
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// ---- a living folder -------------------------------------------------------------

TEST_F(BehaviourTest, TheWatchedFolderChangesTheListAndTheCaptionsCount) {
    Start(Today({{"Extras", "WatchFolder", "1"}}));
    ASSERT_TRUE(WatchingFolder());
    ASSERT_EQ(form_->Caption(), "Картинки [7]");
    const std::string dir = pictureDir_.Path();
    auto follows = [&](int count, const std::string& caption) {
        EXPECT_TRUE(PumpMessagesUntil([&] {
            return Main().slideshow_.List().Count() == count && form_->Caption() == caption;
        })) << Main().slideshow_.List().Count()
            << " listed, caption " << form_->Caption();
    };
    pictureDir_.AddFile("new.bmp", SolidBmp(8, 8, RGB(9, 8, 7)));
    pictureDir_.AddFile("sub\\deeper\\a.bmp", SolidBmp(8, 8, RGB(1, 2, 3)));
    pictureDir_.AddFile("readme.txt", "x");
    follows(9, "Картинки [9]");

    // After a change the caption names the picture; the count in it still follows.
    std::vector<std::string> shown = Changes(1);
    ASSERT_TRUE(DeleteFileW(base::Widen(dir + "\\new.bmp").c_str()));
    follows(8, " [8] " + shown[0]);
    ASSERT_TRUE(MoveFileW(base::Widen(dir + "\\p1.bmp").c_str(), base::Widen(dir + "\\p1.txt").c_str()));
    RemoveTree(dir + "\\sub");
    follows(6, " [6] " + shown[0]);
    ASSERT_TRUE(MoveFileW(base::Widen(dir + "\\p1.txt").c_str(), base::Widen(dir + "\\p1 again.BMP").c_str()));
    follows(7, " [7] " + shown[0]);

    // Every picture listed is one a walk lists, once, and shows without a box.
    for (int i = 0; i < 7; ++i) {
        Main().slideshow_.SetClock([i] { return std::time_t(i); });
        form_->ShowNewPick();
    }
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// Pictures that arrive join the round, a picture that leaves drops out of it, and a
// new round starts only once every listed picture has been shown. A round the folder
// changed is not kept at exit: its order is no longer its seed's.
TEST_F(BehaviourTest, TheRoundSurvivesALivingFolder) {
    Start(Today({{"Extras", "NoRepeats", "1"}, {"Extras", "WatchFolder", "1"}}));
    ASSERT_TRUE(WatchingFolder());
    const std::vector<std::string> first = Changes(3);
    std::string leaving;
    for (int i = 0; i < 7 && leaving.empty(); ++i) {
        const std::string path = Main().slideshow_.List()[i];
        if (std::find(first.begin(), first.end(), path) == first.end()) leaving = path;
    }
    ASSERT_FALSE(leaving.empty());
    const std::string arrived1 = pictureDir_.AddFile("new 1.bmp", SolidBmp(8, 8, RGB(9, 8, 7)));
    const std::string arrived2 = pictureDir_.AddFile("sub\\new 2.bmp", SolidBmp(8, 8, RGB(7, 8, 9)));
    ASSERT_TRUE(DeleteFileW(base::Widen(leaving).c_str()));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.List().Count() == 8; }))
        << Main().slideshow_.List().Count();
    PumpMessagesFor(200);
    ASSERT_TRUE(Main().slideshow_.Round().Started());

    // The rest of the round: the five not shown, the two new ones among them. (Named
    // by their files: the list spells the folder as the settings file has it.)
    const auto name = [](const std::string& path) { return path.substr(path.rfind('\\') + 1); };
    std::set<std::string> round;
    for (const std::string& shown : first) round.insert(name(shown));
    for (const std::string& shown : Changes(5)) round.insert(name(shown));
    EXPECT_EQ(round.size(), 8u);
    EXPECT_EQ(round.count(name(arrived1)), 1u);
    EXPECT_EQ(round.count(name(arrived2)), 1u);
    EXPECT_EQ(round.count(name(leaving)), 0u);
    // Then a new round, again of every one.
    const std::vector<std::string> next = Changes(8);
    EXPECT_EQ(std::set<std::string>(next.begin(), next.end()).size(), 8u);

    // The folder changes again; the exit keeps no round.
    pictureDir_.AddFile("new 3.bmp", SolidBmp(8, 8, RGB(1, 8, 7)));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.List().Count() == 9; }));
    Restart();
    EXPECT_EQ(Stored("Extras", "RoundList"), "");
    EXPECT_EQ(Stored("Extras", "RoundSeed"), "");
    EXPECT_FALSE(Main().slideshow_.Round().Started());
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// An excluded picture coming back to the disk stays out of the list.
TEST_F(BehaviourTest, TheWatchKeepsExcludedPicturesOut) {
    Start(Today({{"Extras", "WatchFolder", "1"}}));
    Changes(1);
    const std::string excluded = Main().slideshow_.Current();
    form_->ExcludeCurrentPicture();
    ASSERT_EQ(Main().slideshow_.List().Count(), 6);
    ASSERT_TRUE(DeleteFileW(base::Widen(excluded).c_str()));
    WriteFileBytes(excluded, SolidBmp(8, 8, RGB(5, 5, 5)));
    pictureDir_.AddFile("marker.bmp", SolidBmp(8, 8, RGB(5, 5, 5)));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.List().Count() == 7; }));
    PumpMessagesFor(300);
    EXPECT_EQ(Main().slideshow_.List().Count(), 7);
    for (int i = 0; i < Main().slideshow_.List().Count(); ++i) EXPECT_NE(Main().slideshow_.List()[i], excluded);
}

// Thousands of files at once (the notifications overflow, or come in many batches)
// end in the right count, and the window answers meanwhile.
TEST_F(BehaviourTest, ThousandsOfFilesAtOnceEndInTheRightCount) {
    Start(Today({{"Extras", "WatchFolder", "1"}}));
    TempDir elsewhere;
    for (int i = 0; i < 2500; ++i) elsewhere.AddFile("batch\\picture_" + std::to_string(i) + ".jpg", "x");
    for (int i = 0; i < 2500; ++i) pictureDir_.AddFile("loose\\picture_" + std::to_string(i) + ".jpg", "x");
    ASSERT_TRUE(MoveFileW(base::Widen(elsewhere.Path() + "\\batch").c_str(),
                          base::Widen(pictureDir_.Path() + "\\batch").c_str()));
    EXPECT_TRUE(PumpMessagesUntil([&] {
        return Main().slideshow_.List().Count() == 5007 && form_->Caption() == "Картинки [5007]";
    })) << Main().slideshow_.List().Count();
    PumpMessagesFor(500);
    EXPECT_EQ(Main().slideshow_.List().Count(), 5007);
    std::set<std::string> unique;
    for (int i = 0; i < Main().slideshow_.List().Count(); ++i) unique.insert(Main().slideshow_.List()[i]);
    EXPECT_EQ(unique.size(), 5007u);
}

// Switched on, the folder is walked whole (the list may be behind); switched off, the
// list stays as it is; another folder chosen is the one watched.
TEST_F(BehaviourTest, TheWatchFollowsTheOptionAndTheChosenFolder) {
    Start(Today());
    EXPECT_FALSE(WatchingFolder());
    pictureDir_.AddFile("while off.jpg", "x");
    form_->ShowBehaviourWindow();
    PumpMessagesFor(20);
    Behaviour().watchFolderBox_.SetChecked(true);
    Click(Behaviour().applyButton_);
    EXPECT_EQ(Stored("Extras", "WatchFolder"), "1");
    EXPECT_TRUE(WatchingFolder());
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.List().Count() == 8; }));

    TempDir other;
    other.AddFile("o.jpg", "x");
    slideshow::SetFolderBrowser([&](HWND, const std::string&) { return std::optional<std::string>(other.Path()); });
    struct ResetBrowser {
        ~ResetBrowser() { slideshow::SetFolderBrowser(nullptr); }
    } resetBrowser;
    form_->ChooseFolder();
    ASSERT_EQ(form_->Caption(), " [1]");
    pictureDir_.AddFile("old folder.jpg", "x");
    other.AddFile("o2.jpg", "x");
    EXPECT_TRUE(PumpMessagesUntil([&] { return form_->Caption() == " [2]"; })) << form_->Caption();

    Behaviour().watchFolderBox_.SetChecked(false);
    Click(Behaviour().applyButton_);
    EXPECT_FALSE(WatchingFolder());
    other.AddFile("o3.jpg", "x");
    PumpMessagesFor(500);
    EXPECT_EQ(Main().slideshow_.List().Count(), 2);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// The folder goes (moved away): the list empties, with no box at the changes that
// fall due; it comes back: walked and watched again.
TEST_F(BehaviourTest, AWatchedFolderThatGoesAndComesBack) {
    TempDir parent, elsewhere;
    const std::string folder = parent.AddDir("shown");
    parent.AddFile("shown\\a.bmp", SolidBmp(8, 8, RGB(1, 1, 1)));
    std::vector<SettingLine> file = Today({{"Extras", "WatchFolder", "1"}});
    file[0].value = folder + "\\";
    Start(file);
    ASSERT_EQ(Main().slideshow_.List().Count(), 1);
    auto move = [](const std::string& from, const std::string& to) {
        return MoveFileW(base::Widen(from).c_str(), base::Widen(to).c_str()) != FALSE;
    };
    ASSERT_TRUE(move(folder, elsewhere.Path() + "\\shown"));
    EXPECT_TRUE(
        PumpMessagesUntil([&] { return Main().slideshow_.List().Count() == 0 && form_->Caption() == "Картинки [0]"; }));
    EXPECT_FALSE(WatchingFolder());
    Changes(2);
    EXPECT_TRUE(TakeErrorBoxes().empty());
    elsewhere.AddFile("shown\\b.bmp", SolidBmp(8, 8, RGB(2, 2, 2)));
    ASSERT_TRUE(move(elsewhere.Path() + "\\shown", folder));
    EXPECT_TRUE(PumpMessagesUntil([&] { return Main().slideshow_.List().Count() == 2 && WatchingFolder(); }));
    parent.AddFile("shown\\d.bmp", SolidBmp(8, 8, RGB(3, 3, 3)));
    EXPECT_TRUE(
        PumpMessagesUntil([&] { return Main().slideshow_.List().Count() == 3 && form_->Caption() == "Картинки [3]"; }));
}

// ---- staying out of the way -------------------------------------------------------

// Under Wine nothing runs full screen, nothing presents and the power is not saved.
TEST(UserBusy, TheSystemSaysNotBusyHere) { EXPECT_FALSE(app::SystemSaysUserIsBusy()); }

// What the shell reports, state by state, through the busy question: a full-screen
// program, a full-screen game and a presentation hold the countdown; quiet time (the
// first hour after a first log-on or an upgrade) and every other state do not.
TEST_F(BehaviourTest, OnlyAFullScreenProgramAGameOrAPresentationHoldTheCountdown) {
    QUERY_USER_NOTIFICATION_STATE state = QUNS_ACCEPTS_NOTIFICATIONS;
    app::SetUserBusyQuery([&] { return app::NotificationStateHoldsSlideshow(state); });
    struct ResetQuery {
        ~ResetQuery() { app::SetUserBusyQuery(nullptr); }
    } resetQuery;
    struct Case {
        QUERY_USER_NOTIFICATION_STATE state;
        const char* name;
        bool holds;
    } cases[] = {
        {QUNS_NOT_PRESENT, "not present (locked, screen saver)", false},
        {QUNS_BUSY, "busy (a full-screen program)", true},
        {QUNS_RUNNING_D3D_FULL_SCREEN, "a full-screen Direct3D program", true},
        {QUNS_PRESENTATION_MODE, "presentation mode", true},
        {QUNS_ACCEPTS_NOTIFICATIONS, "accepts notifications", false},
        {QUNS_QUIET_TIME, "quiet time", false},
        // QUNS_APP, which the headers declare for Windows 8 and later only.
        {static_cast<QUERY_USER_NOTIFICATION_STATE>(7), "a store app", false},
    };
    Start(Today({{"Extras", "StayOutOfTheWay", "1"}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::NotificationStateHoldsSlideshow(c.state), c.holds);
        state = c.state;
        Main().slideshow_.SetCountdown(3);
        form_->OnSlideTick();
        EXPECT_EQ(Main().slideshow_.Countdown(), c.holds ? 3 : 2);
    }
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

TEST_F(BehaviourTest, WhileTheUserIsBusyTheCountdownWaitsWhereItStopped) {
    bool busy = false;
    app::SetUserBusyQuery([&] { return busy; });
    struct ResetQuery {
        ~ResetQuery() { app::SetUserBusyQuery(nullptr); }
    } resetQuery;
    for (const char* option : {"1", "0"}) {
        SCOPED_TRACE(option);
        // Without repeats, so that every change shows another picture.
        Start(Today({{"Extras", "NoRepeats", "1"}, {"Extras", "StayOutOfTheWay", option}}));
        const bool holds = std::string(option) == "1";
        busy = false;
        Main().slideshow_.SetCountdown(3);
        form_->OnSlideTick();
        EXPECT_EQ(Main().slideshow_.Countdown(), 2);
        busy = true;
        for (int i = 0; i < 5; ++i) form_->OnSlideTick();
        const std::string before = Main().slideshow_.Current();
        // Not held, five ticks from 2 go to 1, to a change (7), then 6, 5 and 4.
        EXPECT_EQ(Main().slideshow_.Countdown(), holds ? 2 : 4);
        EXPECT_EQ(Main().slideshow_.Current().empty(), holds);
        busy = false;
        form_->OnSlideTick();
        form_->OnSlideTick();
        if (holds) {
            // Resumed from 2: one tick to 1, the next is the change.
            EXPECT_EQ(Main().slideshow_.Countdown(), 7);
            EXPECT_NE(Main().slideshow_.Current(), before);
        }
        // A change the user asks for is made even while busy.
        busy = true;
        const std::string last = Main().slideshow_.Current();
        TrayAction(WM_LBUTTONUP);
        EXPECT_NE(Main().slideshow_.Current(), last);
    }
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

}  // namespace
}  // namespace testing_support
