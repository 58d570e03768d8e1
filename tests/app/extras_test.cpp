// The options window and the slideshow's additions on the real main window: no
// repeats, back and forth, and a settings file of today left as it is.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/options_window.h"
#include "app/settings_window.h"
#include "base/text.h"
#include "main_window_fixture.h"
#include "slideshow/random_pick.h"

namespace testing_support {
namespace {

using app::OptionsWindow;

std::string Stored(const std::string& section, const std::string& key) {
    return settings::IniFile(settings::SettingsFilePath()).ReadString(section, key);
}

std::vector<std::uint8_t> SettingsBytes() { return ReadFileBytes(settings::SettingsFilePath()); }

class ExtrasTest : public MainWindowTest {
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
            slideshow::SetClock([s = ++second_] { return s; });
            Main().countdown_ = 1;
            form_->OnSlideTick();
            shown.push_back(Main().currentPicture_);
        }
        return shown;
    }
    static void Click(ui::ChildControl& control) {
        SendMessageW(control.Handle(), BM_CLICK, 0, 0);
        PumpMessagesFor(20);
    }
    OptionsWindow& Options() { return *Main().optionsWindow_; }
    std::time_t second_ = 1700000000;
};

// ---- the options window ----------------------------------------------------------

TEST_F(ExtrasTest, MoreButtonSitsInFreeSpaceAndOpensTheOptionsWindow) {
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
             &Parts(s).proportionalBox_, &Parts(s).centerBox_, &Parts(s).incrementalBox_, &Parts(s).pictureBevel_, &Parts(s).desktopBox_, &Parts(s).restoreBox_,
             &Parts(s).realSizeBox_, &Parts(s).wallpaperBevel_, &Parts(s).intervalEdit_, &Parts(s).homeLink_, &Parts(s).blogLink_, &Parts(s).stayOnTopBox_,
             &Parts(s).autostartBox_, &Parts(s).applyButton_}) {
        ui::Bounds b = c->GetBounds();
        RECT r{b.left, b.top, b.left + b.width, b.top + b.height}, overlap;
        EXPECT_FALSE(IntersectRect(&overlap, &r, &moreRect)) << c->Text();
    }
    EXPECT_FALSE(Options().Visible());
    form_->ShowSettingsWindow();
    Click(Parts(s).moreButton_);
    ASSERT_TRUE(Options().Visible());
    EXPECT_EQ(Options().Caption(), "Дополнительно");
    EXPECT_EQ(Options().GetBorderStyle(), ui::BorderStyle::ToolWindow);
    // The stored main window stays on top; the options window keeps above it.
    ASSERT_EQ(form_->GetFormStyle(), ui::FormStyle::StayOnTop);
    EXPECT_NE(GetWindowLongPtrW(Options().Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // Centred over the main window, as the settings window is.
    EXPECT_EQ(Options().Left(), std::max(0, form_->Left() + (form_->Width() - Options().Width()) / 2));
    EXPECT_EQ(Options().Top(), std::max(0, form_->Top() + (form_->Height() - Options().Height()) / 2));
    EXPECT_FALSE(Options().noRepeatsBox_.Checked());
    EXPECT_EQ(Options().noRepeatsBox_.Text(), "Без повторов");
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

TEST_F(ExtrasTest, ApplyStoresTheSectionAndCloseUndoesNothing) {
    Start(Today());
    form_->ShowOptionsWindow();
    PumpMessagesFor(20);
    Options().noRepeatsBox_.SetChecked(true);
    EXPECT_FALSE(Main().extras_.noRepeats);  // nothing before Apply
    Click(Options().applyButton_);
    EXPECT_EQ(Stored("Extras", "NoRepeats"), "1");
    EXPECT_TRUE(Main().extras_.noRepeats);
    SendMessageW(Options().Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpMessagesFor(20);
    EXPECT_FALSE(Options().Visible());
    EXPECT_TRUE(Main().extras_.noRepeats);
    // Shown again, the box shows what is stored; switched off and applied, it is off.
    form_->ShowOptionsWindow();
    PumpMessagesFor(20);
    EXPECT_TRUE(Options().noRepeatsBox_.Checked());
    Options().noRepeatsBox_.SetChecked(false);
    Click(Options().applyButton_);
    EXPECT_EQ(Stored("Extras", "NoRepeats"), "0");
    EXPECT_FALSE(Main().extras_.noRepeats);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// A file of today: every new option off, no box, and a run that changes pictures,
// goes back and opens the options window without Apply leaves it byte for byte.
TEST_F(ExtrasTest, AFileOfTodayStartsWithEverythingOffAndStaysAsItWas) {
    WriteSettings(Today());
    const std::vector<std::uint8_t> before = SettingsBytes();
    Restart();
    EXPECT_TRUE(createBoxes_.empty());
    EXPECT_EQ(Main().extras_, settings::ExtraOptions{});
    Changes(3);
    form_->ShowPreviousPicture();
    form_->ShowOptionsWindow();
    PumpMessagesFor(20);
    EXPECT_FALSE(Options().noRepeatsBox_.Checked());
    SendMessageW(Options().Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Destroy();
    EXPECT_EQ(SettingsBytes(), before);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// ---- no repeats ------------------------------------------------------------------

TEST_F(ExtrasTest, SevenChangesShowSevenPictures) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    ASSERT_EQ(Main().pictures_.Count(), 7);
    std::vector<std::string> shown = Changes(7);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 7u);
    // The next round again shows every one.
    std::vector<std::string> next = Changes(7);
    EXPECT_EQ(std::set<std::string>(next.begin(), next.end()).size(), 7u);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// The same clock second for every change: the round still gives seven, where the
// designed pick would give one picture seven times.
TEST_F(ExtrasTest, OneClockSecondStillShowsEveryPicture) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    slideshow::SetClock([] { return std::time_t(5); });
    std::set<std::string> shown;
    for (int i = 0; i < 7; ++i) {
        form_->ShowNextPicture();
        shown.insert(Main().currentPicture_);
    }
    EXPECT_EQ(shown.size(), 7u);
}

TEST_F(ExtrasTest, ARestartWithTheSameListContinuesTheRound) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    std::vector<std::string> first = Changes(3);
    Restart();  // the exit keeps the round
    EXPECT_EQ(Stored("Extras", "RoundPosition"), "3");
    EXPECT_EQ(Stored("Extras", "RoundCount"), "7");
    EXPECT_EQ(Main().round_.Position(), 3);
    std::vector<std::string> rest = Changes(4);
    std::set<std::string> all(first.begin(), first.end());
    all.insert(rest.begin(), rest.end());
    EXPECT_EQ(all.size(), 7u);

    // A changed list starts a new round.
    Changes(2);
    pictureDir_.AddFile("p7.bmp", SolidBmp(8, 8, RGB(9, 9, 9)));
    Restart();
    EXPECT_FALSE(Main().round_.Started());
    std::vector<std::string> eight = Changes(8);
    EXPECT_EQ(std::set<std::string>(eight.begin(), eight.end()).size(), 8u);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// Off, or missing: the designed pick for the clock's second, whatever was kept.
TEST_F(ExtrasTest, OffGivesTheDesignedPick) {
    for (const char* value : std::initializer_list<const char*>{"0", nullptr}) {
        SCOPED_TRACE(value ? value : "missing");
        std::vector<SettingLine> extra = {{"Extras", "RoundFolder", pictureDir_.Path() + "\\"},
                                          {"Extras", "RoundCount", "7"},
                                          {"Extras", "RoundSeed", "1"},
                                          {"Extras", "RoundPosition", "2"}};
        if (value) extra.push_back({"Extras", "NoRepeats", value});
        Start(Today(extra));
        for (std::time_t t : {0, 1, 2, 3, 1700000000, 1700000001, 1700000001}) {
            slideshow::SetClock([t] { return t; });
            slideshow::ReseedFromClock();
            int expected = slideshow::RandomBelow(7);
            form_->ShowNextPicture();
            EXPECT_EQ(Main().currentPicture_, Main().pictures_[expected]) << t;
        }
        EXPECT_FALSE(Main().round_.Started());
    }
}

// ---- back and forth --------------------------------------------------------------

TEST_F(ExtrasTest, PreviousAndFollowingWalkThePicturesShown) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));  // seven different ones in a row
    std::vector<std::string> shown = Changes(3);
    Main().intervalSeconds_ = 9;
    Main().countdown_ = 2;
    form_->ShowPreviousPicture();
    EXPECT_EQ(Main().currentPicture_, shown[1]);
    EXPECT_EQ(Main().countdown_, 9);
    EXPECT_EQ(form_->Caption(), " [7] " + shown[1]);
    form_->ShowPreviousPicture();
    EXPECT_EQ(Main().currentPicture_, shown[0]);
    form_->ShowPreviousPicture();  // nothing older: it stays
    EXPECT_EQ(Main().currentPicture_, shown[0]);
    Main().countdown_ = 2;
    form_->ShowFollowingPicture();
    EXPECT_EQ(Main().currentPicture_, shown[1]);
    EXPECT_EQ(Main().countdown_, 9);
    form_->ShowFollowingPicture();
    EXPECT_EQ(Main().currentPicture_, shown[2]);
    // Past the newest: a new pick, which is not one of the three.
    form_->ShowFollowingPicture();
    EXPECT_EQ(Main().history_.Size(), 4u);
    EXPECT_EQ(std::set<std::string>({shown[0], shown[1], shown[2], Main().currentPicture_}).size(), 4u);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

TEST_F(ExtrasTest, APictureGoneFromTheDiskIsPassedOverWithoutABox) {
    Start(Today({{"Extras", "NoRepeats", "1"}}));
    std::vector<std::string> shown = Changes(3);
    ASSERT_TRUE(DeleteFileW(base::Widen(shown[1]).c_str()));
    form_->ShowPreviousPicture();
    EXPECT_EQ(Main().currentPicture_, shown[0]);
    form_->ShowFollowingPicture();
    EXPECT_EQ(Main().currentPicture_, shown[2]);
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

}  // namespace
}  // namespace testing_support
