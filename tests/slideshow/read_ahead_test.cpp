// The read-ahead's worker: the next picture loaded and decoded off the window thread
// for the place it will be shown in, handed over whole, and thrown away whenever it
// no longer answers (another job, a file changed since it was read).
#include "slideshow/read_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/wide_path.h"
#include "graphics/jpeg_picture.h"
#include "jpeg_encoder.h"
#include "support/test_support.h"

namespace {

using slideshow::ReadAhead;
using slideshow::ReadAheadJob;
using State = ReadAhead::State;
using testing_support::PumpMessagesUntil;
using testing_support::TempDir;

class ReadAheadTest : public testing::Test {
protected:
    ReadAheadTest() : ahead_([this] { ++ended_; }) {}

    // A 640 × 480 JPEG in the test's folder.
    std::string Photo(const std::string& name, std::uint32_t colour = 0x336699) {
        return dir_.AddFile(name, testing_support::SolidJpeg(640, 480, colour));
    }
    static ReadAheadJob JobFor(const std::string& path) {
        ReadAheadJob job;
        job.path = path;
        job.viewWidth = 320;
        job.viewHeight = 240;
        return job;
    }
    // Dispatches messages until the job under way has ended and said so.
    State Finish() {
        EXPECT_TRUE(PumpMessagesUntil([this] { return ahead_.Current() != State::Running && ended_ > seen_; }));
        seen_ = ended_;
        return ahead_.Current();
    }

    TempDir dir_;
    int ended_ = 0;  // jobs reported ended
    int seen_ = 0;   // of those, the ones Finish saw
    ReadAhead ahead_;
};

// The worker decodes it: what the window thread takes has its rows, without a draw.
TEST_F(ReadAheadTest, TheNextPictureIsDecodedOffTheWindowThread) {
    const std::string path = Photo("next.jpg");
    ahead_.Start(JobFor(path));
    EXPECT_TRUE(ahead_.Holds(JobFor(path)));
    EXPECT_EQ(Finish(), State::Ready);
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(ahead_.Prepared(), 1);
    std::unique_ptr<graphics::Picture> picture = ahead_.Take(JobFor(path));
    ASSERT_NE(picture, nullptr);
    auto* jpeg = dynamic_cast<graphics::JpegPicture*>(picture.get());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(jpeg->Decoded());
    EXPECT_FALSE(jpeg->DecodeFailed());
    EXPECT_EQ(jpeg->RowsDecoded(), 480);
    // Handed over once.
    EXPECT_EQ(ahead_.Current(), State::Idle);
    EXPECT_EQ(ahead_.Take(JobFor(path)), nullptr);
}

// With smoothing, for the place the picture gets in the view: a photo four times the
// view's size decodes at 1/2, as its first draw there would.
TEST_F(ReadAheadTest, ThePictureIsDecodedForItsPlace) {
    const std::string path = Photo("next.jpg");
    ReadAheadJob job = JobFor(path);
    job.options.drawing.smoothing = true;
    job.placement.proportional = true;
    ahead_.Start(job);
    ASSERT_EQ(Finish(), State::Ready);
    std::unique_ptr<graphics::Picture> picture = ahead_.Take(job);
    auto* jpeg = dynamic_cast<graphics::JpegPicture*>(picture.get());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(jpeg->Decoded());
    EXPECT_EQ(jpeg->ScaleDenominator(), 2);
    EXPECT_TRUE(jpeg->Drawing().smoothing);
}

// A file written, touched or replaced after it was read ahead is not shown as it was
// read: it is thrown away, and read at its turn.
TEST_F(ReadAheadTest, AFileChangedOnDiskSinceItWasReadIsReadAgain) {
    struct Case {
        const char* name;
        void (*change)(const std::string& path, const TempDir& dir);
        bool taken;
    };
    const Case cases[] = {
        {"unchanged", [](const std::string&, const TempDir&) {}, true},
        {"rewritten",
         [](const std::string&, const TempDir& dir) {
             dir.AddFile("next.jpg", testing_support::SolidJpeg(320, 200, 0x00FF00));
         },
         false},
        {"last write moved",
         [](const std::string& path, const TempDir&) {
             base::FileHandle file(CreateFileW(base::WidePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
             FILETIME written{};
             ASSERT_TRUE(GetFileTime(file.Get(), nullptr, nullptr, &written));
             ULARGE_INTEGER t;
             t.LowPart = written.dwLowDateTime;
             t.HighPart = written.dwHighDateTime;
             t.QuadPart += 36'000'000'000ull;  // an hour on
             written.dwLowDateTime = t.LowPart;
             written.dwHighDateTime = t.HighPart;
             ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &written));
         },
         false},
        {"deleted",
         [](const std::string& path, const TempDir&) { ASSERT_TRUE(DeleteFileW(base::WidePath(path).c_str())); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Photo("next.jpg");
        ahead_.Start(JobFor(path));
        ASSERT_EQ(Finish(), State::Ready);
        c.change(path, dir_);
        EXPECT_EQ(ahead_.Take(JobFor(path)) != nullptr, c.taken);
        EXPECT_EQ(ahead_.Current(), State::Idle);
        EXPECT_FALSE(ahead_.Holds(JobFor(path)));
    }
}

// What cannot be read ahead raises nothing and leaves nothing: its turn reads it as
// always, box and all.
TEST_F(ReadAheadTest, WhatCannotBeReadAheadIsLeftForItsTurn) {
    struct Case {
        const char* name;
        std::string path;
        std::uint64_t budgetLeft;
    };
    const Case cases[] = {
        {"gone", dir_.Path() + "\\gone.jpg", graphics::kPixelBudgetBytes},
        {"damaged", dir_.AddFile("damaged.jpg", std::string("no JPEG at all")), graphics::kPixelBudgetBytes},
        {"unknown kind", dir_.AddFile("note.txt", std::string("text")), graphics::kPixelBudgetBytes},
        {"past the budget beside the picture shown", Photo("large.jpg"), 640 * 3 * 480 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadAheadJob job = JobFor(c.path);
        job.budgetLeft = c.budgetLeft;
        ahead_.Start(job);
        EXPECT_EQ(Finish(), State::Failed);
        EXPECT_EQ(ahead_.Take(job), nullptr);
        EXPECT_TRUE(ahead_.Holds(job));  // not tried again before its turn
        EXPECT_EQ(ahead_.Prepared(), 0);
        EXPECT_EQ(testing_support::TakeErrorBoxes(), std::vector<std::string>{});
    }
    // Within the budget exactly, it is read.
    ReadAheadJob fits = JobFor(cases[3].path);
    fits.budgetLeft = 640 * 3 * 480;
    ahead_.Start(fits);
    EXPECT_EQ(Finish(), State::Ready);
}

// Everything the picture's decode depends on makes another job; the budget left does
// not. A ready picture is handed over only for its own job, and stays for it.
TEST_F(ReadAheadTest, EverythingThatChangesThePictureIsAnotherJob) {
    const std::string path = Photo("next.jpg");
    const ReadAheadJob base = JobFor(path);
    struct Case {
        const char* name;
        void (*change)(ReadAheadJob& job);
        bool same;
    };
    const Case cases[] = {
        {"nothing", [](ReadAheadJob&) {}, true},
        {"the budget left", [](ReadAheadJob& j) { j.budgetLeft = 1; }, true},
        {"another picture", [](ReadAheadJob& j) { j.path += ".jpg"; }, false},
        {"smoothing", [](ReadAheadJob& j) { j.options.drawing.smoothing = true; }, false},
        {"the screen depth", [](ReadAheadJob& j) { j.options.drawing.screenBits = 8; }, false},
        {"the system's formats", [](ReadAheadJob& j) { j.options.formats = j.options.formats.WithSystemFormats(true); },
         false},
        {"the window's colour", [](ReadAheadJob& j) { j.background = RGB(1, 2, 3); }, false},
        {"the view's width (full screen, a resize)", [](ReadAheadJob& j) { ++j.viewWidth; }, false},
        {"the view's height", [](ReadAheadJob& j) { ++j.viewHeight; }, false},
        {"proportions", [](ReadAheadJob& j) { j.placement.proportional = true; }, false},
        {"centred", [](ReadAheadJob& j) { j.placement.center = true; }, false},
    };
    ahead_.Start(base);
    ASSERT_EQ(Finish(), State::Ready);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadAheadJob other = base;
        c.change(other);
        EXPECT_EQ(other.SameAs(base), c.same);
        EXPECT_EQ(ahead_.Holds(other), c.same);
        if (!c.same) EXPECT_EQ(ahead_.Take(other), nullptr);
        EXPECT_EQ(ahead_.Current(), State::Ready);
    }
    EXPECT_NE(ahead_.Take(base), nullptr);
}

// A new job while one is under way cancels it: only the last is reported and ready.
// A drop leaves nothing; the stop ends a decode under way and nothing starts after it.
TEST_F(ReadAheadTest, ANewJobADropAndTheStopEndWhatIsUnderWay) {
    const std::string large = dir_.AddFile("large.jpg", testing_support::SolidJpeg(3000, 2000, 0x808080));
    const std::string small = Photo("small.jpg");
    ahead_.Start(JobFor(large));
    ahead_.Start(JobFor(small));
    EXPECT_FALSE(ahead_.Holds(JobFor(large)));
    EXPECT_EQ(Finish(), State::Ready);
    EXPECT_EQ(ended_, 1);
    EXPECT_NE(ahead_.Take(JobFor(small)), nullptr);

    ahead_.Start(JobFor(large));
    ahead_.Drop();
    EXPECT_EQ(ahead_.Current(), State::Idle);
    EXPECT_FALSE(ahead_.Job().has_value());

    ahead_.Start(JobFor(large));
    ahead_.Stop();
    EXPECT_TRUE(ahead_.Stopped());
    EXPECT_EQ(ahead_.Current(), State::Idle);
    ahead_.Start(JobFor(small));
    EXPECT_EQ(ahead_.Current(), State::Idle);
    EXPECT_FALSE(ahead_.Job().has_value());
    testing_support::PumpMessagesFor(50);
    EXPECT_EQ(ended_, 1);  // nothing after the first
}

}  // namespace
