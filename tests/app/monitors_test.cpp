// The wallpaper's look and a picture of its own on each monitor, on the real main
// window: the behaviour window's choices, the changes they pick, the tray menu's
// submenus and a change of the monitors.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/behaviour_window.h"
#include "base/handles.h"
#include "base/text.h"
#include "main_window_fixture.h"
#include "settings/ini_file.h"
#include "wallpaper/monitor_layout.h"
#include "wallpaper/wallpaper.h"
#include "slideshow/exclusions.h"

namespace testing_support {
namespace {

// A 24-bit BMP file as the wallpaper writes it: its size and its pixels, read back.
struct BmpFile {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;

    static BmpFile Read(const std::string& path) {
        BmpFile bmp;
        bmp.bytes = ReadFileBytes(path);
        if (bmp.bytes.size() < 54) return bmp;
        std::int32_t w = 0, h = 0;
        std::memcpy(&w, &bmp.bytes[18], 4);
        std::memcpy(&h, &bmp.bytes[22], 4);
        bmp.width = w;
        bmp.height = h;
        return bmp;
    }
    // The pixel at x, y from the top-left corner.
    COLORREF At(int x, int y) const {
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        const std::size_t at = 54 + static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
        if (at + 3 > bytes.size()) return CLR_INVALID;
        return RGB(bytes[at + 2], bytes[at + 1], bytes[at]);
    }
};

class MonitorsTest : public MainWindowTest {
protected:
    void SetUp() override {
        slideshow::ExclusionList(slideshow::ExclusionFilePath()).Clear();
        for (const auto& [name, colour] : colours_) pictureDir_.AddFile(name, SolidBmp(8, 6, colour));
    }
    void TearDown() override {
        Destroy();
        slideshow::ExclusionList(slideshow::ExclusionFilePath()).Clear();
    }
    MainWindow& StartWith(bool desktop, const std::vector<SettingLine>& extras) {
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        for (SettingLine& l : lines) {
            if (l.key == "desktop") l.value = desktop ? "1" : "0";
            if (l.key == "strech") l.value = "0";  // real size off
        }
        lines.insert(lines.end(), extras.begin(), extras.end());
        WriteSettings(lines);
        return Restart();
    }
    // The colour of the picture at the path.
    COLORREF ColourOf(const std::string& path) const { return colours_.at(path.substr(path.find_last_of('\\') + 1)); }
    // The submenu item captions of the tray menu's items, by the item's caption.
    std::map<std::string, std::vector<std::string>> OpenSubmenus() {
        std::map<std::string, std::vector<std::string>> submenus;
        const auto text = [](HMENU menu, int i) {
            wchar_t buffer[128] = L"";
            GetMenuStringW(menu, static_cast<UINT>(i), buffer, 128, MF_BYPOSITION);
            return base::Narrow(buffer);
        };
        EXPECT_TRUE(WhileMenuOpen([&] { TrayAction(WM_RBUTTONUP); },
                                  [&](HMENU menu) {
                                      for (int i = 0; i < GetMenuItemCount(menu); ++i)
                                          if (HMENU sub = GetSubMenu(menu, i))
                                              for (int j = 0; j < GetMenuItemCount(sub); ++j)
                                                  submenus[text(menu, i)].push_back(text(sub, j));
                                  }));
        return submenus;
    }

    const std::map<std::string, COLORREF> colours_{{"red.bmp", RGB(255, 0, 0)},
                                                   {"green.bmp", RGB(0, 255, 0)},
                                                   {"blue & co.bmp", RGB(0, 0, 255)},
                                                   {"white.bmp", RGB(255, 255, 255)}};
};

// Without their keys the two options are off: the wallpaper stretches, one picture a
// change. The window shows and stores the choices.
TEST_F(MonitorsTest, TheBehaviourWindowShowsAndStoresTheWallpaperLook) {
    StartWith(false, {});
    form_->ShowBehaviourWindow();
    BehaviourWindowParts options = Behaviour();
    EXPECT_EQ(options.wallpaperFitLabel_.Text(), "Обои:");
    ASSERT_EQ(options.wallpaperFitButtons_.Count(), 3);
    const char* captions[] = {"Растянуть", "Заполнить", "Вписать"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(options.wallpaperFitButtons_.ButtonAt(i).Text(), captions[i]);
        EXPECT_EQ(SendMessageW(options.wallpaperFitButtons_.ButtonAt(i).Handle(), BM_GETCHECK, 0, 0),
                  i == 0 ? BST_CHECKED : BST_UNCHECKED);
    }
    EXPECT_EQ(options.picturePerMonitorBox_.Text(), "Своя картинка на каждом мониторе");
    EXPECT_FALSE(options.picturePerMonitorBox_.Checked());

    // A click on "Вписать" checks it alone.
    SendMessageW(options.wallpaperFitButtons_.ButtonAt(2).Handle(), BM_CLICK, 0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SendMessageW(options.wallpaperFitButtons_.ButtonAt(i).Handle(), BM_GETCHECK, 0, 0),
                  i == 2 ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(options.picturePerMonitorBox_.Handle(), BM_CLICK, 0, 0);
    SendMessageW(options.applyButton_.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    const settings::IniFile ini(settings::SettingsFilePath());
    EXPECT_EQ(ini.ReadString("Extras", "WallpaperFit"), "2");
    EXPECT_EQ(ini.ReadString("Extras", "PicturePerMonitor"), "1");
    EXPECT_EQ(Main().behaviour_.wallpaperFit, settings::WallpaperFit::Fit);
    EXPECT_TRUE(Main().behaviour_.picturePerMonitor);
    EXPECT_EQ(form_->WallpaperLook().fit, wallpaper::WallpaperFit::Fit);
    EXPECT_TRUE(form_->WallpaperLook().perMonitor);

    // The next run reads them back into the window.
    Restart();
    form_->ShowBehaviourWindow();
    EXPECT_EQ(Behaviour().wallpaperFitButtons_.Selected(), 2);
    EXPECT_TRUE(Behaviour().picturePerMonitorBox_.Checked());
}

// Three monitors (a layout handed to the window as the system would list it): in
// desktop mode each change picks a picture for each, different ones, and conv.bmp shows
// each in its monitor's rectangle. The tray menu names each picture; the third
// monitor's leaves the list through its own item. In window mode a change picks one.
TEST_F(MonitorsTest, APictureForEachMonitorWithItsOwnMenuItems) {
    MainWindow& f = StartWith(true, {{"Extras", "PicturePerMonitor", "1"}, {"Extras", "WallpaperFit", "1"}});
    Main().monitors_ = {{0, 0, 320, 240, true}, {-320, 0, 0, 240, false}, {320, 0, 560, 320, false}};
    f.SetDesktopMode(true);  // as the settings window's Apply puts it into force
    EXPECT_EQ(Main().slideshow_.PicturesPerChange(), 3u);
    f.ShowNewPick();
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    const slideshow::PictureSet shown = Main().slideshow_.CurrentSet();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 3u);
    EXPECT_EQ(f.Caption(), " [4] " + shown[0]);

    const BmpFile bmp = BmpFile::Read(DesktopGuard::SystemFile());
    ASSERT_EQ(bmp.width, 880);
    ASSERT_EQ(bmp.height, 320);
    // Spanned (Windows 8 on) or tiled from the primary monitor (Windows 7, which Wine 8
    // says it is unless told otherwise): each monitor's centre shows its own picture.
    const bool spanned = ReadDesktopValue("WallpaperStyle") == TextValue("22");
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue(spanned ? "0" : "1"));
    const wallpaper::PixelRect screen = wallpaper::BoundingBox(f.Monitors());
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<wallpaper::FilePiece> pieces = wallpaper::MonitorInFile(
            f.Monitors()[i], screen, spanned ? wallpaper::FileLayout::Span : wallpaper::FileLayout::TiledFromPrimary);
        ASSERT_EQ(pieces.size(), 1u);
        const wallpaper::PixelRect& in = pieces[0].file;
        EXPECT_EQ(bmp.At(static_cast<int>(in.left + in.right) / 2, static_cast<int>(in.top + in.bottom) / 2),
                  ColourOf(shown[i]))
            << "monitor " << i;
        EXPECT_EQ(bmp.At(static_cast<int>(in.left), static_cast<int>(in.bottom) - 1), ColourOf(shown[i]))
            << "monitor " << i << " covered to its corner";
    }
    // Below the two landscape monitors, beside the portrait one: black.
    EXPECT_EQ(bmp.At(spanned ? 100 : 700, 300), RGB(0, 0, 0));

    // The menu names each monitor's picture, an "&" as itself.
    std::vector<std::string> names;
    for (const std::string& path : shown) {
        std::string name = path.substr(path.find_last_of('\\') + 1);
        if (name == "blue & co.bmp") name = "blue && co.bmp";
        names.push_back(name);
    }
    const std::map<std::string, std::vector<std::string>> submenus = OpenSubmenus();
    EXPECT_EQ(submenus, (std::map<std::string, std::vector<std::string>>{{"Открыть папку с картинкой", names},
                                                                         {"Не показывать эту картинку", names}}));
    // As the menu runs the third monitor's item.
    ui::Guarded([&] { Main().excludeItem_.Items.at(2).OnClick(); });
    EXPECT_EQ(Main().slideshow_.ExcludedCount(), 1);
    EXPECT_EQ(Main().slideshow_.List().Count(), 3);
    for (int i = 0; i < Main().slideshow_.List().Count(); ++i) EXPECT_NE(Main().slideshow_.List()[i], shown[2]);
    EXPECT_EQ(Main().slideshow_.CurrentSet().size(), 3u);

    // Window mode: one picture a change, and the menu's items act on it alone.
    f.SetDesktopMode(false);
    f.ShowNewPick();
    EXPECT_EQ(Main().slideshow_.CurrentSet().size(), 1u);
    EXPECT_TRUE(OpenSubmenus().empty());
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
}

// A change of the monitors (here the virtual desktop's resolution, which the system
// announces with WM_DISPLAYCHANGE) lists them again and composes the wallpaper for the
// new size at once; the history stays.
TEST_F(MonitorsTest, AChangeOfTheMonitorsComposesTheWallpaperAgainAtOnce) {
    DEVMODEW before{};
    before.dmSize = sizeof before;
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &before));
    MainWindow& f = StartWith(true, {{"Extras", "WallpaperFit", "2"}});
    ASSERT_EQ(f.Monitors().size(), 1u);
    f.ShowNewPick();
    f.ShowNewPick();
    const std::size_t history = Main().slideshow_.History().Size();
    BmpFile bmp = BmpFile::Read(DesktopGuard::SystemFile());
    EXPECT_EQ(bmp.width, static_cast<int>(before.dmPelsWidth));
    EXPECT_EQ(bmp.height, static_cast<int>(before.dmPelsHeight));

    DEVMODEW larger = before;
    larger.dmPelsWidth = before.dmPelsWidth == 1280 ? 1024 : 1280;
    larger.dmPelsHeight = before.dmPelsHeight == 1024 ? 768 : 1024;
    larger.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(ChangeDisplaySettingsExW(nullptr, &larger, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    const auto putBack = base::ScopeExit([&] {
        before.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        ChangeDisplaySettingsExW(nullptr, &before, nullptr, 0, nullptr);
    });
    EXPECT_TRUE(PumpMessagesUntil([&] {
        return f.Monitors().size() == 1 &&
               f.Monitors()[0].right - f.Monitors()[0].left == static_cast<int>(larger.dmPelsWidth);
    })) << "no WM_DISPLAYCHANGE reached the window";
    bmp = BmpFile::Read(DesktopGuard::SystemFile());
    EXPECT_EQ(bmp.width, static_cast<int>(larger.dmPelsWidth));
    EXPECT_EQ(bmp.height, static_cast<int>(larger.dmPelsHeight));
    // The picture fits into the new shape: 8 x 6 into 1280 x 1024 leaves bars above
    // and below; into 1024 x 768 none.
    EXPECT_EQ(bmp.At(bmp.width / 2, bmp.height / 2), ColourOf(Main().slideshow_.Current()));
    if (larger.dmPelsWidth == 1280) {
        EXPECT_EQ(bmp.At(bmp.width / 2, 5), RGB(0, 0, 0));
    }
    EXPECT_EQ(Main().slideshow_.History().Size(), history);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});

    // Back to the former size, and every process sees it again before the next test.
    before.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(ChangeDisplaySettingsExW(nullptr, &before, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(PumpMessagesUntil([&] {
        MONITORINFO primary{};
        primary.cbSize = sizeof primary;
        const POINT origin{0, 0};
        return f.Monitors().size() == 1 && f.Monitors()[0].Width() == static_cast<int>(before.dmPelsWidth) &&
               GetMonitorInfoW(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &primary) &&
               primary.rcMonitor.bottom == static_cast<LONG>(before.dmPelsHeight);
    }));
}

// Several real monitors (run by the several-monitors harness; one monitor skips it): a
// place kept on a monitor that is gone brings the window, whole, onto the monitor
// nearest to that place, and a place on any monitor present, at negative coordinates
// too, stays as stored.
TEST_F(MonitorsTest, OnMonitorsAPlaceOnAMonitorThatIsGoneComesOntoTheNearest) {
    const std::vector<wallpaper::MonitorArea> monitors = wallpaper::ListMonitors();
    if (monitors.size() < 2) GTEST_SKIP() << "one monitor: the several-monitors harness runs this";
    const wallpaper::PixelRect screen = wallpaper::BoundingBox(monitors);
    struct Case {
        int left, top;
        bool stays;
    };
    std::vector<Case> cases;
    for (const wallpaper::MonitorArea& m : monitors) {
        cases.push_back({m.left + 10, m.top + 10, true});
        cases.push_back({static_cast<int>(screen.right) + 600, m.top + 20, false});
        cases.push_back({static_cast<int>(screen.left) - 2000, m.top + 20, false});
        cases.push_back({m.left + 30, static_cast<int>(screen.bottom) + 900, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        lines[1].value = std::to_string(c.left);
        lines[2].value = std::to_string(c.top);
        WriteSettings(lines);
        MainWindow& f = Build();
        RECT r{};
        GetWindowRect(f.Handle(), &r);
        if (c.stays) {
            EXPECT_EQ(r.left, c.left);
            EXPECT_EQ(r.top, c.top);
        } else {
            const RECT stored{c.left, c.top, c.left + (r.right - r.left), c.top + (r.bottom - r.top)};
            MONITORINFO nearest{};
            nearest.cbSize = sizeof nearest;
            ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&stored, MONITOR_DEFAULTTONEAREST), &nearest));
            EXPECT_GE(r.left, nearest.rcWork.left);
            EXPECT_GE(r.top, nearest.rcWork.top);
            EXPECT_LE(r.right, nearest.rcWork.right);
            EXPECT_LE(r.bottom, nearest.rcWork.bottom);
        }
        Destroy();
    }
}

}  // namespace
}  // namespace testing_support
