// The painted controls on a real form: each registers itself with its host as it is
// made, so the order of making is the stacking order, and one that goes leaves it.
#include <gtest/gtest.h>

#include <memory>

#include "base/handles.h"
#include "ui/form.h"
#include "ui/painted_controls.h"

namespace {

// Fills its bounds with one colour and counts the mouse entering it.
class Swatch : public ui::PaintedControl {
public:
    Swatch(ui::PaintedControlHost& host, COLORREF colour) : PaintedControl(host), colour_(colour) {}
    void Paint(HDC dc) override {
        const base::GdiObject<HBRUSH> brush(CreateSolidBrush(colour_));
        FillRect(dc, &BoundsRect(), brush.Get());
    }
    void MouseEnter() override { ++entered_; }
    int Entered() const { return entered_; }

private:
    COLORREF colour_;
    int entered_ = 0;
};

class PaintedControls : public testing::Test {
protected:
    PaintedControls() {
        form_.CreateHandle(10, 10, 200, 150, "painted");
        form_.SetColor(RGB(0, 0, 255));
        form_.Show();
    }
    // The colour the form shows at a client point once everything is drawn.
    COLORREF ShownAt(POINT at) {
        form_.PaintNow();
        return GetPixel(base::WindowDc(form_.Handle()).Get(), at.x, at.y);
    }
    void MoveMouse(POINT at) { SendMessageW(form_.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y)); }

    ui::Form form_;
};

TEST_F(PaintedControls, TheOneMadeLaterStandsAboveAndOneThatGoesLeavesItsHost) {
    Swatch earlier(form_, RGB(255, 0, 0));
    auto later = std::make_unique<Swatch>(form_, RGB(0, 255, 0));
    earlier.SetBounds(0, 0, 60, 60);
    later->SetBounds(30, 30, 60, 60);
    const POINT onlyEarlier{10, 10}, overlap{45, 45}, outside{150, 100};

    EXPECT_EQ(form_.ControlAt(onlyEarlier), &earlier);
    EXPECT_EQ(form_.ControlAt(overlap), later.get());
    EXPECT_EQ(form_.ControlAt(outside), nullptr);
    EXPECT_EQ(ShownAt(onlyEarlier), RGB(255, 0, 0));
    EXPECT_EQ(ShownAt(overlap), RGB(0, 255, 0));
    EXPECT_EQ(ShownAt(outside), RGB(0, 0, 255));

    // The mouse rests on the later one as it goes: the host forgets it, and the
    // next move enters the one below.
    MoveMouse(overlap);
    EXPECT_EQ(later->Entered(), 1);
    later.reset();
    EXPECT_EQ(form_.ControlAt(overlap), &earlier);
    EXPECT_EQ(ShownAt(overlap), RGB(255, 0, 0));
    MoveMouse(overlap);
    EXPECT_EQ(earlier.Entered(), 1);
}

}  // namespace
