// The program icon where the program shows it: the tray icon's picture and the
// window classes' icons (the taskbar entry and the task switcher) are the icon
// the executable carries, at the size each place asks for.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/dib.h"
#include "main_window_fixture.h"
#include "ui/program_icon.h"

namespace testing_support {
namespace {

// The icon drawn at size × size over a plain background, as 0x00RRGGBB pixels.
std::vector<DWORD> Rendered(HICON icon, int size, COLORREF background) {
    BITMAPINFO bi = base::TopDown32BitInfo(size, size);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> pixels;
    if (target && bits) {
        HGDIOBJ old = SelectObject(dc, target);
        RECT all{0, 0, size, size};
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
        GdiFlush();
        const DWORD* p = static_cast<const DWORD*>(bits);
        for (int i = 0; i < size * size; ++i) pixels.push_back(p[i] & 0xFFFFFFu);
        SelectObject(dc, old);
        DeleteObject(target);
    }
    DeleteDC(dc);
    return pixels;
}

// Draws both icons over white and over black: equal colours and equal transparency.
void ExpectSamePicture(HICON actual, HICON expected, int size) {
    ASSERT_NE(actual, nullptr);
    ASSERT_NE(expected, nullptr) << "the executable carries no program icon";
    for (COLORREF background : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
        std::vector<DWORD> want = Rendered(expected, size, background);
        ASSERT_EQ(want.size(), static_cast<size_t>(size * size));
        // A picture, not a blank: the comparison means something.
        EXPECT_GE(std::set<DWORD>(want.begin(), want.end()).size(), 8u);
        EXPECT_EQ(Rendered(actual, size, background), want) << "background " << std::hex << background;
    }
}

class ProgramIconTest : public MainWindowTest {};

TEST_F(ProgramIconTest, TrayPictureIsTheProgramIconAtSixteenPixels) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    ASSERT_EQ(f.trayImages_.Count(), 1);
    HICON tray = f.trayImages_.GetIcon(0);
    HICON program = ui::LoadProgramIcon(16);
    ExpectSamePicture(tray, program, 16);
    if (tray) DestroyIcon(tray);
    if (program) DestroyIcon(program);
}

TEST_F(ProgramIconTest, WindowClassesShowTheProgramIconLargeAndSmall) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    const int large = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    HICON programLarge = ui::LoadProgramIcon(large);
    HICON programSmall = ui::LoadProgramIcon(small);
    // The application window carries the taskbar entry; the forms share its icon.
    for (HWND window : {ui::Application::Instance().Handle(), f.Handle()}) {
        SCOPED_TRACE(window == f.Handle() ? "main window" : "application window");
        ExpectSamePicture(reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON)), programLarge, large);
        ExpectSamePicture(reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM)), programSmall, small);
    }
    if (programLarge) DestroyIcon(programLarge);
    if (programSmall) DestroyIcon(programSmall);
}

}  // namespace
}  // namespace testing_support
