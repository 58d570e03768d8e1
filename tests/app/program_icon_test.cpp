// The program icon where the program shows it: the tray icon's picture, the
// application window's icons (its taskbar entry, the task switcher) and the window
// classes' icons are the icon the executable carries, at the size each place asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "base/handles.h"
#include "main_window_fixture.h"
#include "support/canvas.h"
#include "ui/program_icon.h"

namespace testing_support {
namespace {

// The icon drawn at size × size over a plain background, as 0x00RRGGBB pixels.
std::vector<std::uint32_t> Rendered(HICON icon, int size, COLORREF background) {
    Canvas canvas(size, size, {GetRValue(background), GetGValue(background), GetBValue(background)});
    DrawIconEx(canvas.Dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    return canvas.Pixels();
}

// Draws both icons over white and over black: equal colours and equal transparency.
void ExpectSamePicture(HICON actual, HICON expected, int size) {
    ASSERT_NE(actual, nullptr);
    ASSERT_NE(expected, nullptr) << "the executable carries no program icon";
    for (COLORREF background : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
        std::vector<std::uint32_t> want = Rendered(expected, size, background);
        ASSERT_EQ(want.size(), static_cast<size_t>(size * size));
        // A picture, not a blank: the comparison means something.
        EXPECT_GE(std::set<std::uint32_t>(want.begin(), want.end()).size(), 8u);
        EXPECT_EQ(Rendered(actual, size, background), want) << "background " << std::hex << background;
    }
}

class ProgramIconTest : public MainWindowTest {};

TEST_F(ProgramIconTest, TrayPictureIsTheProgramIconAtSixteenPixels) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    ASSERT_EQ(Parts(f).trayImages_.Count(), 1);
    const base::IconHandle tray = Parts(f).trayImages_.GetIcon(0);
    ExpectSamePicture(tray.Get(), ui::LoadProgramIcon(16).Get(), 16);
}

// The application window carries the taskbar entry: its own icons, which the taskbar
// and the task switcher ask for, and its class's.
TEST_F(ProgramIconTest, ApplicationWindowShowsTheProgramIconLargeAndSmall) {
    const HWND application = ui::Application::Instance().Handle();
    const int large = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    const base::IconHandle programLarge = ui::LoadProgramIcon(large), programSmall = ui::LoadProgramIcon(small);
    const struct {
        const char* what;
        HICON icon;
        const base::IconHandle& expected;
        int size;
    } cases[] = {
        {"WM_GETICON ICON_BIG", reinterpret_cast<HICON>(SendMessageW(application, WM_GETICON, ICON_BIG, 0)),
         programLarge, large},
        {"WM_GETICON ICON_SMALL", reinterpret_cast<HICON>(SendMessageW(application, WM_GETICON, ICON_SMALL, 0)),
         programSmall, small},
        {"class icon", reinterpret_cast<HICON>(GetClassLongPtrW(application, GCLP_HICON)), programLarge, large},
        {"class small icon", reinterpret_cast<HICON>(GetClassLongPtrW(application, GCLP_HICONSM)), programSmall, small},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSamePicture(c.icon, c.expected.Get(), c.size);
    }
}

// The forms share the class icon, for the task switcher when one stands alone.
TEST_F(ProgramIconTest, MainWindowClassShowsTheProgramIcon) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    const int large = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    ExpectSamePicture(reinterpret_cast<HICON>(GetClassLongPtrW(f.Handle(), GCLP_HICON)),
                      ui::LoadProgramIcon(large).Get(), large);
    ExpectSamePicture(reinterpret_cast<HICON>(GetClassLongPtrW(f.Handle(), GCLP_HICONSM)),
                      ui::LoadProgramIcon(small).Get(), small);
}

}  // namespace
}  // namespace testing_support
