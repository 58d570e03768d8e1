// The change of picture on the real main window (the countdown's rules are the
// slideshow's own: tests/slideshow).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/text.h"
#include "desktop_values.h"
#include "graphics/bitmap.h"
#include "graphics/jpeg_picture.h"
#include "jpeg_encoder.h"
#include "main_window_fixture.h"
#include "slideshow/random_pick.h"

namespace testing_support {
namespace {

class SlideshowTest : public MainWindowTest {
protected:
    void SetUp() override {
        red_ = pictureDir_.AddFile("red.bmp", SolidBmp(40, 30, RGB(255, 0, 0)));
        WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
        Build();
        Main().slideshow_.SetClock([] { return std::time_t(0); });
    }
    std::string red_;
};

TEST_F(SlideshowTest, ManualChangeLeavesTheCountdown) {
    Main().slideshow_.SetCountdown(3);
    RightClick(150, 150);
    EXPECT_EQ(Main().slideshow_.Countdown(), 3);
    Main().trayIcon_.OnClick();
    EXPECT_EQ(Main().slideshow_.Countdown(), 3);
    EXPECT_EQ(Main().slideshow_.Current(), red_.substr(0, red_.rfind('\\')) + "\\\\red.bmp");
}

TEST_F(SlideshowTest, CaptionHintAndWindowAfterAChange) {
    form_->Hide();
    form_->ShowNewPick();
    std::string path = pictureDir_.Path() + "\\\\red.bmp";  // stored folder ends with "\"
    EXPECT_EQ(Main().slideshow_.Current(), path);
    EXPECT_EQ(form_->Caption(), " [1] " + path);
    EXPECT_EQ(Main().folderButton_.Hint(), "Выбрать папку\n [1] " + path);
    EXPECT_TRUE(form_->Visible());
    ASSERT_NE(dynamic_cast<graphics::Bitmap*>(Main().pictureView_.Picture()), nullptr);
    EXPECT_EQ(Main().pictureView_.Picture()->Width(), 40);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
}

// Names of any alphabet: each is listed by the walk, shown in the window, named in
// the caption and the hint as it is, and converted into conv.bmp in desktop mode,
// without a box.
TEST_F(SlideshowTest, NamesOfAnyAlphabetAreListedShownNamedAndConverted) {
    const char* const names[] = {
        "plain.jpg",           "Закат.bmp",           "café.jpg",       "日本\\写真.jpg", "😀 smile.bmp",
        "with blank\\a b.jpg", ".dot folder\\.x.bmp", "Ελλάδα\\ό.jpeg",
    };
    DesktopGuard desktop;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TempDir folder;
        const std::string n = name;
        const bool bmp = n.size() > 4 && n.compare(n.size() - 4, 4, ".bmp") == 0;
        const std::string path =
            folder.AddFile(n, bmp ? SolidBmp(6, 4, RGB(10, 200, 30)) : SolidJpeg(6, 4, RGB(10, 200, 30)));
        ListFolder(*form_, folder.Path());
        ASSERT_EQ(Main().slideshow_.List().Count(), 1);
        EXPECT_EQ(Main().slideshow_.List()[0], path);

        form_->SetDesktopMode(false);
        form_->ShowNewPick();
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        EXPECT_EQ(Main().slideshow_.Current(), path);
        EXPECT_EQ(form_->Caption(), " [1] " + path);
        EXPECT_EQ(Main().folderButton_.Hint(), "Выбрать папку\n [1] " + path);
        ASSERT_NE(Main().pictureView_.Picture(), nullptr);
        EXPECT_EQ(Main().pictureView_.Picture()->Width(), 6);
        wchar_t caption[1024] = {};
        GetWindowTextW(form_->Handle(), caption, 1024);
        EXPECT_EQ(std::wstring(caption), base::Widen(" [1] " + path));

        RemovePath(DesktopGuard::SystemFile());
        form_->SetDesktopMode(true);
        form_->ShowNewPick();
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        const std::vector<std::uint8_t> conv = ReadFileBytes(DesktopGuard::SystemFile());
        ASSERT_GT(conv.size(), 54u);
        EXPECT_EQ(conv[0], 'B');
        EXPECT_EQ(conv[18], 6);  // the picture's width
        EXPECT_EQ(form_->Caption(), " [1] " + path);
        form_->SetDesktopMode(false);
    }
}

TEST_F(SlideshowTest, DesktopModeHidesTheWindowAndLeavesTheView) {
    form_->Show();
    graphics::Picture* before = Main().pictureView_.Picture();
    form_->SetDesktopMode(true);
    form_->ShowNewPick();
    EXPECT_FALSE(form_->Visible());
    EXPECT_EQ(Main().pictureView_.Picture(), before);
}

TEST_F(SlideshowTest, PickFollowsTheClockSecond) {
    for (int i = 0; i < 9; ++i) pictureDir_.AddFile("p" + std::to_string(i) + ".bmp", SolidBmp(2, 2, 0));
    ListFolder(*form_, pictureDir_.Path());
    ASSERT_EQ(Main().slideshow_.List().Count(), 10);
    for (std::time_t second : {0, 1, 2}) {
        Main().slideshow_.SetClock([second] { return second; });
        form_->ShowNewPick();
        int expected[] = {6, 9, 5};
        EXPECT_EQ(Main().slideshow_.Current(), Main().slideshow_.List()[expected[second]]);
    }
}

TEST_F(SlideshowTest, EmptyListChangesNothing) {
    ListOnly(*form_, {});
    form_->SetCaption("kept");
    form_->Hide();
    graphics::Picture* before = Main().pictureView_.Picture();
    Main().slideshow_.SetCountdown(1);
    form_->OnSlideTick();
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    EXPECT_EQ(form_->Caption(), "kept");
    EXPECT_EQ(Main().folderButton_.Hint(), "Выбрать папку");
    EXPECT_FALSE(form_->Visible());
    EXPECT_EQ(Main().pictureView_.Picture(), before);
    EXPECT_EQ(Main().slideshow_.Countdown(), Main().slideshow_.Interval());
}

// A file that cannot be read: its message, the countdown re-armed, and the view,
// caption, hint and visibility as they were.
TEST_F(SlideshowTest, FailingChangeKeepsEverythingButThePath) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        bool create, lock;
        std::string message;  // with the path in place of %s
    } cases[] = {
        {"gone.jpg", {}, false, false, "Cannot open file %s."},
        {"locked.bmp", SolidBmp(2, 2, 0), true, true, "Cannot open file %s."},
        {"broken.bmp", {'B', 'M', 1, 2}, true, false, "Bitmap image is not valid."},
        {"text.jpg", {'h', 'e', 'l', 'l', 'o'}, true, false, "JPEG error #"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = pictureDir_.Path() + "\\" + c.name;
        if (c.create) WriteFileBytes(path, c.bytes);
        base::FileHandle lock(c.lock ? CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   nullptr, OPEN_EXISTING, 0, nullptr)
                                     : INVALID_HANDLE_VALUE);
        ListOnly(*form_, {path});
        form_->SetCaption("kept");
        form_->Hide();
        graphics::Picture* before = Main().pictureView_.Picture();
        Main().slideshow_.SetInterval(5);
        Main().slideshow_.SetCountdown(1);
        SendMessageW(Main().slideTimer_.Handle(), WM_TIMER, ui::Timer::kTimerId,
                     0);  // through the guard, as a tick comes
        lock.Reset();
        std::vector<std::string> boxes = TakeErrorBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        std::string expected = c.message;
        if (size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
        EXPECT_EQ(boxes[0].substr(0, expected.size()), expected);
        EXPECT_EQ(Main().slideshow_.Countdown(), 5);
        EXPECT_EQ(Main().slideshow_.Current(), path);
        EXPECT_EQ(form_->Caption(), "kept");
        EXPECT_FALSE(form_->Visible());
        EXPECT_EQ(Main().pictureView_.Picture(), before);
    }
}

// A JPEG whose header is sound but whose data libjpeg rejects: it loads, its first
// paint shows the error once, and later paints show the rows without a new box.
TEST_F(SlideshowTest, DamagedJpegDataFailsAtItsFirstPaintOnly) {
    std::vector<std::uint8_t> file = SolidJpeg(64, 64, RGB(255, 0, 0));
    size_t scan = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) scan = i;
    ASSERT_GT(scan, 0u);
    size_t data = scan + 2 + (file[scan + 2] << 8 | file[scan + 3]);
    // An undefined marker ends the scan's data; reading on after the image fails.
    file.insert(file.begin() + static_cast<long>(data + (file.size() - 2 - data) / 2), {0xFF, 0x02});
    std::string path = pictureDir_.AddFile("damaged.jpg", file);
    ListOnly(*form_, {path});
    form_->Show();
    form_->ShowNewPick();
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});  // the header is sound
    EXPECT_EQ(form_->Caption(), " [1] " + path);

    RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::vector<std::string> boxes = TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("JPEG error #", 0), 0u) << boxes[0];
    auto* jpeg = dynamic_cast<graphics::JpegPicture*>(Main().pictureView_.Picture());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(jpeg->DecodeFailed());

    RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    const COLORREF top = GetPixel(base::WindowDc(form_->Handle()).Get(), form_->ClientWidth() / 2,
                                  Main().pictureView_.DestRect().top + 2);
    EXPECT_GT(GetRValue(top), 200);
    EXPECT_LT(GetGValue(top), 60);
}

TEST_F(SlideshowTest, UnknownExtensionNamesIt) {
    EXPECT_THROW(
        {
            try {
                Main().pictureView_.LoadFromFile(pictureDir_.Path() + "\\x.Png");
            } catch (const base::Error& e) {
                EXPECT_EQ(e.Message(), "Unknown picture file extension (.Png)");
                throw;
            }
        },
        base::Error);
}

// ---- the next picture read ahead ----

bool ReadyAhead(MainWindowParts main) { return main.readAhead_.Current() == slideshow::ReadAhead::State::Ready; }

// A change shows the picture the worker decoded for the view, whole at once, without a
// decode of its own; the one after it is read ahead at once. Switched off (the
// benchmark's comparison), the change loads the file and its first paint decodes it.
TEST_F(SlideshowTest, AChangeShowsThePictureReadAheadWhole) {
    std::vector<std::string> photos;
    for (int i = 0; i < 3; ++i)
        photos.push_back(
            pictureDir_.AddFile("photo" + std::to_string(i) + ".jpg", SolidJpeg(800, 600, RGB(40 * i, 90, 200))));
    ListOnly(*form_, photos);
    ASSERT_FALSE(Main().slideshow_.Next().empty());
    const std::string next = Main().slideshow_.Next().front();
    ASSERT_TRUE(PumpMessagesUntil([&] { return ReadyAhead(Main()); }));
    Main().slideshow_.SetCountdown(1);
    form_->OnSlideTick();
    EXPECT_EQ(Main().slideshow_.Current(), next);
    auto* jpeg = dynamic_cast<graphics::JpegPicture*>(Main().pictureView_.Picture());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(jpeg->Decoded()) << "decoded before its turn";
    EXPECT_EQ(jpeg->RowsDecoded(), 600);
    EXPECT_EQ(form_->Caption(), " [3] " + next);
    ASSERT_TRUE(Main().readAhead_.Job().has_value());
    EXPECT_EQ(Main().readAhead_.Job()->path, Main().slideshow_.Next().front());

    form_->SetReadAhead(false);
    EXPECT_FALSE(Main().readAhead_.Job().has_value());
    form_->ShowNewPick();
    jpeg = dynamic_cast<graphics::JpegPicture*>(Main().pictureView_.Picture());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_FALSE(jpeg->Decoded()) << "decoded at its first paint, as before";
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
}

// A picture read ahead and then deleted or rewritten raises nothing before its turn;
// at its turn it is read again, and what a change of that file always did follows: the
// box of a file gone, the picture as it is now.
TEST_F(SlideshowTest, APictureChangedAfterItWasReadAheadIsReadAgainAtItsTurn) {
    struct Case {
        const char* name;
        bool deleted;
    };
    for (const Case& c : {Case{"deleted", true}, Case{"rewritten", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = pictureDir_.AddFile("only.jpg", SolidJpeg(800, 600, RGB(0, 0, 255)));
        ListOnly(*form_, {path});
        ASSERT_TRUE(PumpMessagesUntil([&] { return ReadyAhead(Main()); }));
        if (c.deleted)
            ASSERT_TRUE(DeleteFileW(base::Widen(path).c_str()));
        else
            pictureDir_.AddFile("only.jpg", SolidJpeg(400, 300, RGB(255, 0, 0)));
        PumpMessagesFor(50);
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        graphics::Picture* before = Main().pictureView_.Picture();
        Main().slideshow_.SetCountdown(1);
        SendMessageW(Main().slideTimer_.Handle(), WM_TIMER, ui::Timer::kTimerId, 0);  // as a tick comes
        const std::vector<std::string> boxes = TakeErrorBoxes();
        EXPECT_EQ(Main().slideshow_.Current(), path);
        if (c.deleted) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "Cannot open file " + path + ".");
            EXPECT_EQ(Main().pictureView_.Picture(), before);
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{});
            ASSERT_NE(Main().pictureView_.Picture(), nullptr);
            EXPECT_EQ(Main().pictureView_.Picture()->Width(), 400);
        }
    }
}

// The exit stops the worker first, a decode under way included; nothing is read ahead
// after it.
TEST_F(SlideshowTest, TheExitStopsTheReadAheadFirst) {
    const std::string large = pictureDir_.AddFile("large.jpg", SolidJpeg(4000, 3000, RGB(90, 90, 90)));
    ListOnly(*form_, {large});
    ASSERT_TRUE(Main().readAhead_.Job().has_value());
    form_->BeginExit();
    EXPECT_TRUE(Main().readAhead_.Stopped());
    EXPECT_EQ(Main().readAhead_.Current(), slideshow::ReadAhead::State::Idle);
    EXPECT_FALSE(Main().readAhead_.Job().has_value());
    EXPECT_TRUE(Main().slideshow_.Next().empty());
}

}  // namespace
}  // namespace testing_support
