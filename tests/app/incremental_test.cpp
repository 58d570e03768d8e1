// Incremental display on the real window: with the option on, the rows decoded so
// far reach the screen while a large JPEG decodes; with it off, nothing does.
#include <gtest/gtest.h>

#include "base/handles.h"
#include "graphics/jpeg_picture.h"
#include "jpeg_encoder.h"
#include "main_window_fixture.h"

namespace testing_support {
namespace {

bool Red(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; }

class IncrementalTest : public MainWindowTest {
protected:
    void SetUp() override {
        path_ = pictureDir_.AddFile("big.jpg", SolidJpeg(1200, 1600, RGB(255, 0, 0)));
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        lines[5].value = "0";  // not proportional: the picture fills the view
        WriteSettings(lines);
        Build();
        form_->Show();
        UpdateWindow(form_->Handle());
    }
    // Decodes the picture by painting the window; at every tick read, samples the
    // top and bottom of the view on the window itself.
    void PaintWhileSampling() {
        DWORD now = 1000;
        Main().pictureView_.SetTickSource([this, &now] {
            now += 200;
            base::WindowDc dc(form_->Handle());
            COLORREF top = GetPixel(dc.Get(), form_->ClientWidth() / 2, 2);
            COLORREF bottom = GetPixel(dc.Get(), form_->ClientWidth() / 2, form_->ClientHeight() - 3);
            if (Red(top) && !Red(bottom)) ++partial_;
            return now;
        });
        Main().pictureView_.LoadFromFile(path_);
        RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Main().pictureView_.SetTickSource(nullptr);
    }
    std::string path_;
    int partial_ = 0;
};

TEST_F(IncrementalTest, OptionOnShowsRowsDecodedSoFar) {
    Main().pictureView_.SetIncrementalDisplay(true);
    PaintWhileSampling();
    EXPECT_GT(partial_, 0);
    auto* jpeg = dynamic_cast<graphics::JpegPicture*>(Main().pictureView_.Picture());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(jpeg->Decoded());
    base::WindowDc dc(form_->Handle());
    EXPECT_TRUE(Red(GetPixel(dc.Get(), form_->ClientWidth() / 2, form_->ClientHeight() - 3)));
}

TEST_F(IncrementalTest, OptionOffShowsThePictureOnlyWhenComplete) {
    Main().pictureView_.SetIncrementalDisplay(false);
    PaintWhileSampling();
    EXPECT_EQ(partial_, 0);
    base::WindowDc dc(form_->Handle());
    EXPECT_TRUE(Red(GetPixel(dc.Get(), form_->ClientWidth() / 2, 2)));
    EXPECT_TRUE(Red(GetPixel(dc.Get(), form_->ClientWidth() / 2, form_->ClientHeight() - 3)));
}

}  // namespace
}  // namespace testing_support
