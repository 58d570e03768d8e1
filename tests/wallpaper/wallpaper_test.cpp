// The wallpaper against the real registry, file system and SystemParametersInfo of
// the platform: the style value, where conv.bmp goes, what a failure leaves behind,
// and the capture and restore of the former wallpaper.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <jpeglib.h>
#include <jerror.h>

#include "base/exception.h"
#include "desktop_values.h"
#include "graphics/bitmap.h"
#include "jpeg_encoder.h"
#include "test_support.h"
#include "wallpaper/wallpaper.h"

namespace testing_support {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsFile(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Every test starts from a known desktop: style "7", tile "5" (values the program
// never writes) and a former wallpaper of the test's own; the guard puts the real
// ones back.
class WallpaperTest : public testing::Test {
protected:
    void SetUp() override {
        former_ = dir_.AddFile("former.bmp", SolidBmp(4, 4, RGB(10, 20, 30)));
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        WriteDesktopValue("TileWallpaper", TextValue("5"));
        SetSystemWallpaper(former_);
        ASSERT_EQ(SystemWallpaper(), former_);
        ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    }

    // What every change leaves in the registry whatever came of it.
    void ExpectStyleWrittenAndTileLeft(bool realSize) {
        const Bytes two{static_cast<std::uint8_t>(realSize ? '0' : '2'), 0};
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), (RegistryValue{REG_SZ, two}));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
    }
    void ExpectWallpaperUnchanged() {
        EXPECT_EQ(SystemWallpaper(), former_);
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    }
    // The wallpaper is the file, and the file a BMP of the picture's size.
    void ExpectWallpaperIs(const std::string& file, int width, int height) {
        EXPECT_EQ(SystemWallpaper(), file);
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(file));
        ASSERT_TRUE(IsFile(file)) << file;
        std::unique_ptr<graphics::Bitmap> bmp = graphics::Bitmap::LoadFromFile(file);
        EXPECT_EQ(bmp->Width(), width);
        EXPECT_EQ(bmp->Height(), height);
    }

    DesktopGuard guard_;
    TempDir dir_;
    std::string former_;
};

TEST_F(WallpaperTest, PathsAreTheWindowsDirectoryAndTheLocalApplicationData) {
    std::string windows = wallpaper::WindowsDirectory();
    EXPECT_EQ(Lower(windows), "c:\\windows");
    EXPECT_EQ(wallpaper::SystemWallpaperFile(), windows + "\\conv.bmp");
    EXPECT_EQ(wallpaper::SystemWallpaperFile(), DesktopGuard::SystemFile());
    EXPECT_EQ(wallpaper::UserWallpaperFile(), DesktopGuard::UserFile());
    EXPECT_NE(DesktopGuard::UserFile().find(":\\"), std::string::npos) << DesktopGuard::UserFile();
}

TEST_F(WallpaperTest, ChangeWritesTheStyleAsTwoBytesAndSetsConvBmpInTheWindowsDirectory) {
    const std::string jpeg = dir_.AddFile("снимок.jpg", SolidJpeg(5, 3, RGB(200, 40, 40)));
    const std::string bmp = dir_.AddFile("Рисунок.BMP", SolidBmp(7, 2, RGB(40, 200, 40)));
    struct Case {
        const std::string& picture;
        bool realSize;
        int width, height;
    } cases[] = {
        {jpeg, true, 5, 3},
        {jpeg, false, 5, 3},
        {bmp, true, 7, 2},
        {bmp, false, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture + (c.realSize ? " real size" : " stretched"));
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        SetSystemWallpaper(former_);
        EXPECT_EQ(wallpaper::ApplyWallpaper(c.picture, c.realSize), DesktopGuard::SystemFile());
        ExpectStyleWrittenAndTileLeft(c.realSize);
        ExpectWallpaperIs(DesktopGuard::SystemFile(), c.width, c.height);
        EXPECT_FALSE(Exists(DesktopGuard::UserFile()));
    }
}

TEST_F(WallpaperTest, ChangeReplacesAnEarlierConvBmp) {
    WriteFileBytes(DesktopGuard::SystemFile(), Bytes(5000, 0xAB));
    const std::string picture = dir_.AddFile("a.bmp", SolidBmp(3, 3, RGB(1, 2, 3)));
    wallpaper::ApplyWallpaper(picture, false);
    ExpectWallpaperIs(DesktopGuard::SystemFile(), 3, 3);
    EXPECT_EQ(ReadFileBytes(DesktopGuard::SystemFile()), graphics::EncodeBmp(graphics::Bitmap::LoadFromFile(picture)->GetDib()));
}

// A picture that cannot be read ends the change with its message; the style is
// already written, the wallpaper stays, and no conv.bmp is made.
TEST_F(WallpaperTest, PictureFailuresLeaveTheNewStyleAndTheFormerWallpaper) {
    const std::string held = dir_.AddFile("held.jpg", SolidJpeg(4, 4, RGB(9, 9, 9)));
    HeldForWritingElsewhere holder(held);
    ASSERT_TRUE(holder.Holding()) << "no other process holds the file";

    struct Case {
        const char* what;
        std::string picture;
        std::string message;
    } cases[] = {
        {"missing file", dir_.Path() + "\\нет.jpg", "Cannot open file " + dir_.Path() + "\\нет.jpg"},
        {"held for writing by another process", held, "Cannot open file " + held},
        {"a .jpg that is not a JPEG", dir_.AddFile("text.jpg", std::string("hello, not a picture")),
         "JPEG error #" + std::to_string(JERR_NO_SOI)},
        {"a broken BMP", dir_.AddFile("broken.bmp", Bytes{'B', 'M', 1, 2, 3}), "Bitmap image is not valid"},
        {"an unknown extension", dir_.AddFile("picture.png", SolidBmp(2, 2, 0)),
         "Unknown picture file extension (.png)"},
        {"no picture at all", "", "Unknown picture file extension (.)"},
    };
    for (bool realSize : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (realSize ? ", real size" : ", stretched"));
            WriteDesktopValue("WallpaperStyle", TextValue("7"));
            std::string message = "(nothing thrown)";
            try {
                wallpaper::ApplyWallpaper(c.picture, realSize);
            } catch (const base::Error& e) {
                message = e.Message();
            }
            EXPECT_EQ(message, c.message);
            ExpectStyleWrittenAndTileLeft(realSize);
            ExpectWallpaperUnchanged();
            EXPECT_FALSE(Exists(DesktopGuard::SystemFile()));
            EXPECT_FALSE(Exists(DesktopGuard::UserFile()));
        }
}

// A folder named conv.bmp where the file goes makes the file impossible to create
// (no access control under Wine: this is how "no write access" is made).
TEST_F(WallpaperTest, WindowsDirectoryBlockedGoesToTheUserFolder) {
    const std::string picture = dir_.AddFile("a.jpg", SolidJpeg(6, 4, RGB(30, 60, 220)));
    struct Case {
        const char* what;
        bool userFolderThere;
    } cases[] = {{"per-user folder missing", false}, {"per-user folder there", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovePath(DesktopGuard::UserFolder());
        if (c.userFolderThere) {
            ASSERT_TRUE(CreateDirectoryA(DesktopGuard::UserFolder().c_str(), nullptr));
        }
        ASSERT_TRUE(CreateDirectoryA(DesktopGuard::SystemFile().c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        SetSystemWallpaper(former_);

        EXPECT_EQ(wallpaper::ApplyWallpaper(picture, true), DesktopGuard::UserFile());
        ExpectStyleWrittenAndTileLeft(true);
        ExpectWallpaperIs(DesktopGuard::UserFile(), 6, 4);
        EXPECT_FALSE(IsFile(DesktopGuard::SystemFile()));
    }
    // The Windows directory is tried first at every change: unblocked, it is used again.
    RemovePath(DesktopGuard::SystemFile());
    EXPECT_EQ(wallpaper::ApplyWallpaper(picture, false), DesktopGuard::SystemFile());
    ExpectWallpaperIs(DesktopGuard::SystemFile(), 6, 4);
}

TEST_F(WallpaperTest, BothPlacesBlockedRaiseCannotCreateWithTheWindowsDirectoryFile) {
    const std::string picture = dir_.AddFile("a.jpg", SolidJpeg(6, 4, RGB(30, 60, 220)));
    struct Case {
        const char* what;
        std::function<void()> blockUserPlace;
    } cases[] = {
        {"a folder named conv.bmp in the per-user folder",
         [] { CreateDirectoryA(DesktopGuard::UserFolder().c_str(), nullptr);
              CreateDirectoryA(DesktopGuard::UserFile().c_str(), nullptr); }},
        {"a file where the per-user folder goes",
         [] { WriteFileBytes(DesktopGuard::UserFolder(), Bytes{1}); }},
    };
    ASSERT_TRUE(CreateDirectoryA(DesktopGuard::SystemFile().c_str(), nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovePath(DesktopGuard::UserFolder());
        c.blockUserPlace();
        std::string message = "(nothing thrown)";
        try {
            wallpaper::ApplyWallpaper(picture, false);
        } catch (const base::FileCreateError& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, "Cannot create file " + DesktopGuard::SystemFile());
        EXPECT_EQ(Lower(message), "cannot create file c:\\windows\\conv.bmp");
        ExpectStyleWrittenAndTileLeft(false);
        ExpectWallpaperUnchanged();
    }
    RemovePath(DesktopGuard::UserFolder());
}

TEST_F(WallpaperTest, CaptureReadsTheStoredPathWholeAsItIsStored) {
    const std::string longPath = "C:\\" + std::string(300, 'a') + "\\обои.bmp";
    const std::string veryLong = "C:\\" + std::string(2000, 'b') + ".bmp";
    struct Case {
        const char* what;
        std::optional<RegistryValue> stored;
        std::string captured;
    } cases[] = {
        {"a short path", TextValue("C:\\обои\\море.bmp"), "C:\\обои\\море.bmp"},
        {"longer than 255 bytes", TextValue(longPath), longPath},
        {"longer than 2000 bytes", TextValue(veryLong), veryLong},
        {"exactly 259 characters", TextValue(std::string(259, 'x')), std::string(259, 'x')},
        {"exactly 260 characters", TextValue(std::string(260, 'y')), std::string(260, 'y')},
        {"stored to expand, taken unchanged", RegistryValue{REG_EXPAND_SZ, TextValue("%SystemRoot%\\a.bmp").bytes},
         "%SystemRoot%\\a.bmp"},
        {"stored without its zero", RegistryValue{REG_SZ, Bytes{'C', ':', '\\', 'z'}}, "C:\\z"},
        {"empty", TextValue(""), ""},
        {"not there", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDesktopValue("Wallpaper", c.stored);
        const std::optional<RegistryValue> before = ReadDesktopValue("Wallpaper");
        ASSERT_EQ(before.has_value(), c.stored.has_value());
        EXPECT_EQ(wallpaper::CaptureWallpaper(), c.captured);
        // Reading changes nothing.
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), before);
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
    }
}

TEST_F(WallpaperTest, RestorePutsBackStretchedUntiledAndThePath) {
    const std::string picture = dir_.AddFile("a.bmp", SolidBmp(3, 3, RGB(1, 2, 3)));
    const std::string saved = wallpaper::CaptureWallpaper();
    ASSERT_EQ(saved, former_);
    wallpaper::ApplyWallpaper(picture, true);
    ASSERT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());

    wallpaper::RestoreWallpaper(saved);
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), (RegistryValue{REG_SZ, Bytes{'2', 0}}));
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), (RegistryValue{REG_SZ, Bytes{'0', 0}}));
    ExpectWallpaperUnchanged();
    // conv.bmp stays.
    EXPECT_TRUE(IsFile(DesktopGuard::SystemFile()));
}

TEST_F(WallpaperTest, RestoreOfNothingCapturedDoesNothing) {
    wallpaper::RestoreWallpaper("");
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
    ExpectWallpaperUnchanged();
}

}  // namespace
}  // namespace testing_support
