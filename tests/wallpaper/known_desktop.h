// A known desktop for the tests of the user's wallpaper: a former wallpaper of the
// test's own, style "7" and tile "5" (values the program never writes); the guard
// puts the real ones back. The settings file is the test's own, in its folder.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop_values.h"
#include "test_support.h"

namespace testing_support {

class KnownDesktopTest : public testing::Test {
protected:
    void SetUp() override {
        former_ = dir_.AddFile("прежние.bmp", SolidBmp(4, 4, RGB(10, 20, 30)));
        other_ = dir_.AddFile("другие.bmp", SolidBmp(4, 4, RGB(200, 20, 30)));
        file_ = dir_.Path() + "\\settings.ini";
        SetDesktop(former_);
    }
    // The desktop shows the path (the system told, as a control panel does), style "7"
    // and tile "5".
    static void SetDesktop(const std::string& path) {
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        WriteDesktopValue("TileWallpaper", TextValue("5"));
        SetSystemWallpaper(path);
        WriteDesktopValue("Wallpaper", TextValue(path));
    }
    // The settings file with these lines, in the code page, as the program writes it.
    void WriteFile(const std::string& text) const {
        // The profile functions cache files; flush before replacing it behind their back.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, file_.c_str());
        const std::string bytes = Ansi(text);
        WriteFileBytes(file_, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }

    DesktopGuard guard_;
    TempDir dir_;
    std::string former_, other_, file_;
};

}  // namespace testing_support
