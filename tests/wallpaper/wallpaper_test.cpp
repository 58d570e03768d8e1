// The wallpaper against the real registry, file system and SystemParametersInfo of
// the platform: the style value, where conv.bmp goes, what a failure leaves behind,
// and the capture and restore of the former wallpaper.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>
#include <cstdio>
#include <functional>
#include <jpeglib.h>
#include <jerror.h>

#include "base/exception.h"
#include "base/handles.h"
#include "base/system_paths.h"
#include "base/text.h"
#include "bmp_maker.h"
#include "captured_wallpaper_printer.h"
#include "desktop_values.h"
#include "graphics/bitmap.h"
#include "jpeg_encoder.h"
#include "test_support.h"
#include "wallpaper/wallpaper.h"

namespace testing_support {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the window hands the wallpaper: JPEG and BMP, the depth of Xvfb's screen (24
// bits, which GDI reports as 32).
const graphics::PictureOptions kOptions;

// Folds only the ASCII letters A to Z and leaves every other byte as it is, so the UTF-8 bytes of
// Cyrillic names pass through unchanged; "C:\\WINDOWS" becomes "c:\\windows". The tests use it to
// compare paths without caring how the drive or folder is capitalised.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Does the reverse of Lower, again for ASCII letters only. It spells the Windows directory's
// conv.bmp path in capitals, so a capture can be checked against a path that differs from the
// stored one only in case.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// True only for a path that exists and is not a directory. A folder named conv.bmp, which the
// tests use to block the file, therefore counts as no file.
bool IsFile(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Any existing path counts here, folder or file. EXPECT_FALSE(Exists(...)) therefore also fails if
// a folder was left where the file would go.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Every test starts from a known desktop: style "7", tile "5" (values the program
// never writes) and a former wallpaper of the test's own; the guard puts the real
// ones back.
class WallpaperTest : public testing::Test {
protected:
    // The order matters. The former picture must exist before it is set, and style "7" and tile
    // "5" differ from the '0' and '2' a change writes. The two ASSERTs stop the test before its
    // body if the system did not take the path or did not store it as a plain text.
    void SetUp() override {
        // A 4x4 solid BMP in the test's own folder. Its path becomes former_, the value every
        // "unchanged" check compares against.
        former_ = dir_.AddFile("former.bmp", SolidBmp(4, 4, RGB(10, 20, 30)));
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        WriteDesktopValue("TileWallpaper", TextValue("5"));
        SetSystemWallpaper(former_);
        ASSERT_EQ(SystemWallpaper(), former_);
        ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    }

    // What every change leaves in the registry whatever came of it.
    void ExpectStyleWrittenAndTileLeft(bool realSize) {
        // The expected style is two bytes, the digit and its terminating zero: '0' for real size
        // and '2' for stretched, so realSize false gives {'2', 0}. Tile must still be the "5" that
        // SetUp wrote.
        const Bytes two{static_cast<std::uint8_t>(realSize ? '0' : '2'), 0};
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), (RegistryValue{REG_SZ, two}));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
    }
    void ExpectWallpaperUnchanged() {
        // Both the system's answer and the stored registry text are checked, since either could
        // change without the other.
        EXPECT_EQ(SystemWallpaper(), former_);
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    }
    // The wallpaper is the file, and the file a BMP of the picture's size.
    void ExpectWallpaperIs(const std::string& file, int width, int height) {
        EXPECT_EQ(SystemWallpaper(), file);
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(file));
        // This is an ASSERT so that a missing file ends the helper before LoadFromFile's result is
        // dereferenced on the next line.
        ASSERT_TRUE(IsFile(file)) << file;
        std::unique_ptr<graphics::Bitmap> bmp = graphics::Bitmap::LoadFromFile(file);
        EXPECT_EQ(bmp->Width(), width);
        EXPECT_EQ(bmp->Height(), height);
    }

    // Members are destroyed in reverse order of declaration, so dir_ and its files go away before
    // guard_'s destructor runs.
    DesktopGuard guard_;
    TempDir dir_;
    std::string former_;
};

// The Windows directory is compared after Lower, so any capitalisation of c:\windows passes. The
// per-user file must be a full path with a drive, shown by the ":\\" in it.
TEST_F(WallpaperTest, PathsAreTheWindowsDirectoryAndTheLocalApplicationData) {
    std::string windows = base::WindowsDirectory();
    EXPECT_EQ(Lower(windows), "c:\\windows");
    EXPECT_EQ(wallpaper::SystemWallpaperFile(), windows + "\\conv.bmp");
    EXPECT_EQ(wallpaper::SystemWallpaperFile(), DesktopGuard::SystemFile());
    EXPECT_EQ(wallpaper::UserWallpaperFile(), DesktopGuard::UserFile());
    EXPECT_NE(DesktopGuard::UserFile().find(":\\"), std::string::npos) << DesktopGuard::UserFile();
}

TEST_F(WallpaperTest, ChangeWritesTheStyleAsTwoBytesAndSetsConvBmpInTheWindowsDirectory) {
    // The Cyrillic names, and an extension in capitals on the BMP, check that non-ASCII paths are
    // opened and that the extension is recognised whatever its case.
    const std::string jpeg = dir_.AddFile("снимок.jpg", SolidJpeg(5, 3, RGB(200, 40, 40)));
    const std::string bmp = dir_.AddFile("Рисунок.BMP", SolidBmp(7, 2, RGB(40, 200, 40)));
    // Case holds picture by reference. The strings jpeg and bmp live until the loop ends, so the
    // references stay valid.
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
        // Style and wallpaper are reset before each case, so what is checked afterwards can only
        // come from this case's call and not from the one before it.
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        SetSystemWallpaper(former_);
        EXPECT_EQ(wallpaper::ApplyWallpaper(c.picture, c.realSize, kOptions), DesktopGuard::SystemFile());
        ExpectStyleWrittenAndTileLeft(c.realSize);
        ExpectWallpaperIs(DesktopGuard::SystemFile(), c.width, c.height);
        EXPECT_FALSE(Exists(DesktopGuard::UserFile()));
    }
}

TEST_F(WallpaperTest, ChangeReplacesAnEarlierConvBmp) {
    // Five thousand bytes of 0xAB stand in for an earlier conv.bmp. The check on the next lines
    // fails unless the file is fully replaced rather than partly overwritten.
    WriteFileBytes(DesktopGuard::SystemFile(), Bytes(5000, 0xAB));
    const std::string picture = dir_.AddFile("a.bmp", SolidBmp(3, 3, RGB(1, 2, 3)));
    wallpaper::ApplyWallpaper(picture, false, kOptions);
    ExpectWallpaperIs(DesktopGuard::SystemFile(), 3, 3);
    // A 3x3 picture is smaller than any monitor, so even stretched it is written unscaled: the
    // file must equal the picture's own DIB encoded as a BMP.
    EXPECT_EQ(ReadFileBytes(DesktopGuard::SystemFile()),
              graphics::EncodeBmp(graphics::Bitmap::LoadFromFile(picture)->GetDib()));
}

// A picture that cannot be read ends the change with its message; the style is
// already written, the wallpaper stays, and no conv.bmp is made.
TEST_F(WallpaperTest, PictureFailuresLeaveTheNewStyleAndTheFormerWallpaper) {
    const std::string held = dir_.AddFile("held.jpg", SolidJpeg(4, 4, RGB(9, 9, 9)));
    // The holder keeps the file open for writing elsewhere. The ASSERT below ends the test if that
    // failed, since the "held" case would then prove nothing.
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
    // Each failure is tried in both styles. Resetting the style to "7" first means that finding
    // '0' or '2' afterwards shows this call wrote it before failing.
    for (bool realSize : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (realSize ? ", real size" : ", stretched"));
            WriteDesktopValue("WallpaperStyle", TextValue("7"));
            // The default text makes a call that does not throw fail the EXPECT with a readable
            // value instead of passing silently.
            std::string message = "(nothing thrown)";
            try {
                wallpaper::ApplyWallpaper(c.picture, realSize, kOptions);
            } catch (const base::Error& e) {
                message = e.Message();
            }
            EXPECT_EQ(message, c.message);
            ExpectStyleWrittenAndTileLeft(realSize);
            ExpectWallpaperUnchanged();
            EXPECT_FALSE(Exists(DesktopGuard::SystemFile()));
            // No per-user conv.bmp either: a failed read must not lead the change to try the
            // second place.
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
    // Both cases block the Windows directory. They differ in whether the per-user folder already
    // exists, so the change must create that folder when it is missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case left in the per-user folder, including its conv.bmp.
        RemovePath(DesktopGuard::UserFolder());
        if (c.userFolderThere) {
            ASSERT_TRUE(CreateDirectoryA(DesktopGuard::UserFolder().c_str(), nullptr));
        }
        // The blocking folder from the first case is still there in the second, so
        // ERROR_ALREADY_EXISTS is accepted as success.
        ASSERT_TRUE(CreateDirectoryA(DesktopGuard::SystemFile().c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        SetSystemWallpaper(former_);

        // The returned path is the per-user file, which tells the caller where the wallpaper
        // actually went.
        EXPECT_EQ(wallpaper::ApplyWallpaper(picture, true, kOptions), DesktopGuard::UserFile());
        ExpectStyleWrittenAndTileLeft(true);
        ExpectWallpaperIs(DesktopGuard::UserFile(), 6, 4);
        // The folder at the Windows directory path is still a folder, so the change did not remove
        // or replace it.
        EXPECT_FALSE(IsFile(DesktopGuard::SystemFile()));
    }
    // The Windows directory is tried first at every change: unblocked, it is used again.
    RemovePath(DesktopGuard::SystemFile());
    EXPECT_EQ(wallpaper::ApplyWallpaper(picture, false, kOptions), DesktopGuard::SystemFile());
    ExpectWallpaperIs(DesktopGuard::SystemFile(), 6, 4);
}

// With both places blocked, the error names the Windows directory's file, not the per-user one
// that was tried second.
TEST_F(WallpaperTest, BothPlacesBlockedRaiseCannotCreateWithTheWindowsDirectoryFile) {
    const std::string picture = dir_.AddFile("a.jpg", SolidJpeg(6, 4, RGB(30, 60, 220)));
    struct Case {
        const char* what;
        std::function<void()> blockUserPlace;
    } cases[] = {
        {"a folder named conv.bmp in the per-user folder",
         [] {
             // Results are ignored. The first call makes the per-user folder, and the second makes
             // a folder named conv.bmp inside it, where the file would go.
             CreateDirectoryA(DesktopGuard::UserFolder().c_str(), nullptr);
             CreateDirectoryA(DesktopGuard::UserFile().c_str(), nullptr);
         }},
        {"a file where the per-user folder goes", [] { WriteFileBytes(DesktopGuard::UserFolder(), Bytes{1}); }},
    };
    // The Windows directory stays blocked for both cases; only the per-user place is rebuilt in
    // each iteration.
    ASSERT_TRUE(CreateDirectoryA(DesktopGuard::SystemFile().c_str(), nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovePath(DesktopGuard::UserFolder());
        c.blockUserPlace();
        std::string message = "(nothing thrown)";
        try {
            wallpaper::ApplyWallpaper(picture, false, kOptions);
        } catch (const base::FileCreateError& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, "Cannot create file " + DesktopGuard::SystemFile());
        // Besides matching the guard's path, the message must name c:\windows\conv.bmp literally,
        // with only capitalisation allowed to differ.
        EXPECT_EQ(Lower(message), "cannot create file c:\\windows\\conv.bmp");
        ExpectStyleWrittenAndTileLeft(false);
        ExpectWallpaperUnchanged();
    }
    // Only the per-user blocker is removed here.
    RemovePath(DesktopGuard::UserFolder());
}

TEST_F(WallpaperTest, CaptureReadsTheStoredPathWholeAndExpandsIt) {
    // The cases go past MAX_PATH (260) and past 2000 bytes, and also sit exactly at 259 and 260
    // characters. The stored path must come back whole at any length, not cut to a fixed buffer.
    const std::string longPath = "C:\\" + std::string(300, 'a') + "\\обои.bmp";
    const std::string veryLong = "C:\\" + std::string(2000, 'b') + ".bmp";
    // The variable lets a REG_EXPAND_SZ value be expanded to a known folder. It is deleted again
    // at the end by passing nullptr.
    ASSERT_TRUE(SetEnvironmentVariableW(L"ZORVANE_PICTURES", L"D:\\Мои рисунки"));
    struct Case {
        const char* what;
        std::optional<RegistryValue> stored;
        std::optional<std::string> captured;  // nothing: nothing captured
    } cases[] = {
        {"a short path", TextValue("C:\\обои\\море.bmp"), "C:\\обои\\море.bmp"},
        {"longer than 255 bytes", TextValue(longPath), longPath},
        {"longer than 2000 bytes", TextValue(veryLong), veryLong},
        {"exactly 259 characters", TextValue(std::string(259, 'x')), std::string(259, 'x')},
        {"exactly 260 characters", TextValue(std::string(260, 'y')), std::string(260, 'y')},
        {"stored to expand", RegistryValue{REG_EXPAND_SZ, TextValue("%ZORVANE_PICTURES%\\a.bmp").bytes},
         "D:\\Мои рисунки\\a.bmp"},
        {"stored to expand, long", RegistryValue{REG_EXPAND_SZ, TextValue("%ZORVANE_PICTURES%\\" + veryLong).bytes},
         "D:\\Мои рисунки\\" + veryLong},
        {"a plain text is not expanded", TextValue("%ZORVANE_PICTURES%\\a.bmp"), "%ZORVANE_PICTURES%\\a.bmp"},
        {"stored without its zero", RegistryValue{REG_SZ, Bytes{'C', ':', '\\', 'z'}}, "C:\\z"},
        // A desktop without a picture is noted as such.
        {"empty", TextValue(""), ""},
        {"not there", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A nullopt case leaves the value absent. The ASSERT below confirms that the registry
        // holds, or lacks, the value before the capture is judged.
        WriteDesktopValue("Wallpaper", c.stored);
        const std::optional<RegistryValue> before = ReadDesktopValue("Wallpaper");
        ASSERT_EQ(before.has_value(), c.stored.has_value());
        const wallpaper::CapturedWallpaper captured = wallpaper::CaptureWallpaper();
        EXPECT_EQ(captured.path, c.captured);
        // Captured() follows the presence of a path, not its content: an empty stored text still
        // counts as captured, because it records a desktop without a picture.
        EXPECT_EQ(captured.Captured(), c.captured.has_value());
        // Nothing captured notes no values either.
        if (!c.captured) {
            // With no path, style and tile are not noted either, so the whole capture equals a
            // default one.
            EXPECT_EQ(captured, wallpaper::CapturedWallpaper{});
        }
        // Reading changes nothing.
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), before);
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
    }
    SetEnvironmentVariableA("ZORVANE_PICTURES", nullptr);
}

TEST_F(WallpaperTest, CaptureNotesStyleAndTileAsTheyAreOrThatTheyAreMissing) {
    // The DWORD's own bytes form a REG_DWORD value of 10. The capture must turn it into the
    // decimal text "10", as the last case expects.
    DWORD ten = 10;
    const RegistryValue dword{
        REG_DWORD, Bytes(reinterpret_cast<std::uint8_t*>(&ten), reinterpret_cast<std::uint8_t*>(&ten) + sizeof ten)};
    struct Case {
        const char* what;
        std::optional<RegistryValue> style, tile;
        std::optional<std::string> capturedStyle, capturedTile;
    } cases[] = {
        {"fill, not tiled", TextValue("10"), TextValue("0"), "10", "0"},
        {"tiled", TextValue("0"), TextValue("1"), "0", "1"},
        {"neither there", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"style only", TextValue("6"), std::nullopt, "6", std::nullopt},
        {"empty texts", TextValue(""), TextValue(""), "", ""},
        {"style as a number", dword, TextValue("0"), "10", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDesktopValue("WallpaperStyle", c.style);
        WriteDesktopValue("TileWallpaper", c.tile);
        const wallpaper::CapturedWallpaper captured = wallpaper::CaptureWallpaper();
        // The path is former_ in every case because only style and tile are rewritten here. A
        // missing value is captured as nullopt, while an empty text stays "".
        EXPECT_EQ(captured, (wallpaper::CapturedWallpaper{former_, c.capturedStyle, c.capturedTile}));
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), c.style);
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), c.tile);
    }
}

// The program's own conversions, wherever they are and however the name is spelt: the
// two conv.bmp files, the side files of a change made ahead, and their temporary names.
TEST_F(WallpaperTest, OwnWallpaperFilesAreTheTwoConvBmpsAndTheirTemporaryNames) {
    const std::string system = DesktopGuard::SystemFile();
    const std::string user = DesktopGuard::UserFile();
    // Strips "\\conv.bmp", nine characters, from the end of the system file's path, leaving the
    // Windows directory itself.
    const std::string windows = system.substr(0, system.size() - std::string("\\conv.bmp").size());
    std::wstring wideUpper = base::Widen(user);
    // CharUpperBuffW capitalises non-ASCII letters as well, which Upper would leave alone. This
    // gives a fully capitalised per-user path for the match to accept.
    CharUpperBuffW(wideUpper.data(), static_cast<DWORD>(wideUpper.size()));
    const std::string upper = base::Narrow(wideUpper);
    // Accepted: any capitalisation, "." and ".." segments, a forward slash, and the suffixes .tmp,
    // .next and .next.tmp in that order. Rejected: other suffixes or suffix orders, the same name
    // in any other folder, and an empty path.
    struct Case {
        std::string path;
        bool own;
    } cases[] = {
        {system, true},
        {user, true},
        {system + ".tmp", true},
        {user + ".tmp", true},
        {Lower(system), true},
        {upper, true},
        {windows + "\\CONV.BMP", true},
        {windows + "\\CoNv.BmP.TmP", true},
        {windows + "\\system32\\..\\conv.bmp", true},
        {windows + "\\.\\conv.bmp", true},
        {DesktopGuard::UserFolder() + "\\..\\Zorvane\\conv.bmp", true},
        {windows + "/conv.bmp", true},
        {system + ".next", true},
        {user + ".next", true},
        {system + ".next.tmp", true},
        {user + ".next.tmp", true},
        {windows + "\\CONV.BMP.NEXT", true},
        {DesktopGuard::UserFolder() + "\\..\\Zorvane\\Conv.Bmp.Next.Tmp", true},
        // Other files.
        {windows + "\\conv.bmp.bak", false},
        {windows + "\\conv.bm", false},
        {windows + "\\system32\\conv.bmp", false},
        {windows + "\\conv.tmp", false},
        {windows + "\\conv.bmp.next.bak", false},
        {windows + "\\conv.next", false},
        {windows + "\\conv.bmp.tmp.next", false},
        {dir_.Path() + "\\conv.bmp.next", false},
        {DesktopGuard::UserFolder() + "\\other.bmp", false},
        {dir_.Path() + "\\conv.bmp", false},
        {former_, false},
        {"D:\\conv.bmp", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(wallpaper::IsOwnWallpaperFile(c.path), c.own);
    }
    // A name without a folder counts from the current one.
    char current[MAX_PATH] = {};
    // The current directory is saved so it can be set back at the end. Relative names are resolved
    // against it, and later tests would otherwise inherit the change.
    GetCurrentDirectoryA(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryA(windows.c_str()));
    EXPECT_TRUE(wallpaper::IsOwnWallpaperFile("conv.bmp"));
    EXPECT_TRUE(wallpaper::IsOwnWallpaperFile("Conv.Bmp.tmp"));
    EXPECT_TRUE(wallpaper::IsOwnWallpaperFile("conv.bmp.next"));
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.Path().c_str()));
    // The same bare name in another current folder is not the program's.
    EXPECT_FALSE(wallpaper::IsOwnWallpaperFile("conv.bmp"));
    SetCurrentDirectoryA(current);
}

// The desktop showing the program's own file is what a run that did not put the
// user's wallpaper back leaves: that is nothing to restore.
TEST_F(WallpaperTest, CaptureOfTheProgramsOwnFileIsNothingCaptured) {
    const std::string picture = dir_.AddFile("a.bmp", SolidBmp(3, 3, RGB(1, 2, 3)));
    // A real change makes conv.bmp the wallpaper, which is the state a run that did not restore
    // would leave.
    ASSERT_EQ(wallpaper::ApplyWallpaper(picture, false, kOptions), DesktopGuard::SystemFile());
    ASSERT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());
    EXPECT_EQ(wallpaper::CaptureWallpaper(), wallpaper::CapturedWallpaper{}) << "after a change";

    // Pointing the variable at the Windows directory means the REG_EXPAND_SZ case names conv.bmp
    // only after expansion, so the own-file check must run on the expanded path.
    ASSERT_TRUE(SetEnvironmentVariableA("ZORVANE_OWN", base::WindowsDirectory().c_str()));
    struct Case {
        const char* what;
        RegistryValue stored;
    } cases[] = {
        {"the per-user file", TextValue(DesktopGuard::UserFile())},
        {"the Windows directory's, in capitals", TextValue(Upper(DesktopGuard::SystemFile()))},
        {"a temporary name", TextValue(DesktopGuard::SystemFile() + ".tmp")},
        {"stored to expand", RegistryValue{REG_EXPAND_SZ, TextValue("%ZORVANE_OWN%\\conv.bmp").bytes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDesktopValue("Wallpaper", c.stored);
        EXPECT_EQ(wallpaper::CaptureWallpaper(), wallpaper::CapturedWallpaper{});
    }
    SetEnvironmentVariableA("ZORVANE_OWN", nullptr);
    // A file of that name elsewhere is the user's.
    const std::string elsewhere = dir_.AddFile("conv.bmp", SolidBmp(2, 2, RGB(5, 5, 5)));
    WriteDesktopValue("Wallpaper", TextValue(elsewhere));
    // Only the path's folder decides ownership: a conv.bmp in the test folder is captured like any
    // other picture.
    EXPECT_EQ(wallpaper::CaptureWallpaper().path, elsewhere);
}

// The restore puts back exactly what was there: values that existed as REG_SZ texts,
// values that did not exist deleted again, then the path.
TEST_F(WallpaperTest, RestorePutsBackStyleTileAndPathAsCaptured) {
    const std::string picture = dir_.AddFile("a.bmp", SolidBmp(3, 3, RGB(1, 2, 3)));
    struct Case {
        const char* what;
        std::optional<RegistryValue> style, tile;
    } cases[] = {
        {"fill", TextValue("10"), TextValue("0")},    {"tiled", TextValue("0"), TextValue("1")},
        {"centred", TextValue("0"), TextValue("0")},  {"fit, tile value missing", TextValue("6"), std::nullopt},
        {"both missing", std::nullopt, std::nullopt},
    };
    // Every case runs both with and without a change between capture and restore. After a change
    // the tile is also set to "1", so a restore that skipped the tile would be caught.
    for (bool desktopModeRan : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (desktopModeRan ? ", after a change" : ", no change made"));
            SetSystemWallpaper(former_);
            WriteDesktopValue("WallpaperStyle", c.style);
            WriteDesktopValue("TileWallpaper", c.tile);
            // The ASSERT ends the case early if the capture did not find the former picture, since
            // restoring would then prove nothing.
            const wallpaper::CapturedWallpaper saved = wallpaper::CaptureWallpaper();
            ASSERT_EQ(saved.path, former_);
            if (desktopModeRan) {
                wallpaper::ApplyWallpaper(picture, true, kOptions);
                ASSERT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());
                WriteDesktopValue("TileWallpaper", TextValue("1"));
            }
            wallpaper::RestoreWallpaper(saved);
            // The expected values are the case's own, absent ones included, so a value that was
            // missing at capture must be deleted again, not written empty.
            EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), c.style);
            EXPECT_EQ(ReadDesktopValue("TileWallpaper"), c.tile);
            ExpectWallpaperUnchanged();
        }
    // conv.bmp stays.
    EXPECT_TRUE(IsFile(DesktopGuard::SystemFile()));
}

// An expanded path goes back expanded, as the system stores what it is given.
TEST_F(WallpaperTest, RestoreOfAnExpandedPathHandsTheSystemTheExpandedPath) {
    ASSERT_TRUE(SetEnvironmentVariableA("ZORVANE_FORMER", dir_.Path().c_str()));
    WriteDesktopValue("Wallpaper", RegistryValue{REG_EXPAND_SZ, TextValue("%ZORVANE_FORMER%\\former.bmp").bytes});
    const wallpaper::CapturedWallpaper saved = wallpaper::CaptureWallpaper();
    // The variable is removed before the restore, so the restore cannot rely on expanding the
    // stored text again and must hand over the path already expanded.
    SetEnvironmentVariableA("ZORVANE_FORMER", nullptr);
    EXPECT_EQ(saved.path, former_);
    // The wallpaper is moved elsewhere so the check after the restore can only pass if the restore
    // set the path again.
    SetSystemWallpaper(dir_.Path() + "\\other.bmp");
    wallpaper::RestoreWallpaper(saved);
    ExpectWallpaperUnchanged();
}

TEST_F(WallpaperTest, RestoreOfNothingCapturedDoesNothing) {
    for (const wallpaper::CapturedWallpaper& nothing :
         {wallpaper::CapturedWallpaper{}, wallpaper::CapturedWallpaper{std::nullopt, "10", "1"}}) {
        wallpaper::RestoreWallpaper(nothing);
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
        ExpectWallpaperUnchanged();
    }
}

// The capture kept in a settings file: three texts through the real profile
// functions and back give the same capture.
TEST_F(WallpaperTest, CaptureKeptAsTextsComesBackThroughTheProfileFunctions) {
    const std::string ini = dir_.Path() + "\\kept.ini";
    // Writes the three texts through the wide profile functions, reads each back into a
    // 4096-character buffer with "" as the default, and rebuilds the capture from what was read.
    const auto keep = [&](const std::array<std::string, 3>& texts) {
        const char* keys[] = {"Path", "Style", "Tile"};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(WritePrivateProfileStringW(L"Wallpaper", base::Widen(keys[i]).c_str(),
                                                   base::Widen(texts[i]).c_str(), base::Widen(ini).c_str()));
        std::array<std::string, 3> read;
        for (int i = 0; i < 3; ++i) {
            wchar_t value[4096] = {};
            GetPrivateProfileStringW(L"Wallpaper", base::Widen(keys[i]).c_str(), L"", value, 4096,
                                     base::Widen(ini).c_str());
            read[i] = base::Narrow(value);
        }
        return wallpaper::CapturedWallpaper::FromTexts(read[0], read[1], read[2]);
    };
    // The values test blanks at both ends, quotes, and the signs = ; [ ] that mean something in a
    // settings file. Each must survive the text form and the profile round trip exactly.
    const wallpaper::CapturedWallpaper cases[] = {
        {"C:\\Обои\\море.bmp", "10", "0"},
        {"C:\\a b\\c.bmp", std::nullopt, std::nullopt},
        {" C:\\blanks at both ends.bmp ", " 2 ", ""},
        {"\"C:\\quoted.bmp\"", "'6'", std::nullopt},
        {"C:\\x=y;z\\[w].bmp", "-", "<1>"},
        {"", "0", "0"},  // a desktop without a picture
    };
    for (const wallpaper::CapturedWallpaper& c : cases) {
        // Every case has a path, so dereferencing it here is defined; the last case's path is the
        // empty text.
        SCOPED_TRACE(*c.path);
        EXPECT_EQ(keep(c.ToTexts()), c);
    }
    // Nothing captured, a line break, missing keys and texts in neither form are all
    // nothing kept.
    EXPECT_EQ(wallpaper::CapturedWallpaper{}.ToTexts(), (std::array<std::string, 3>{}));
    // A line break in the style alone empties all three texts, not only the style's.
    EXPECT_EQ((wallpaper::CapturedWallpaper{"C:\\a.bmp", "1\r\n2", "0"}.ToTexts()), (std::array<std::string, 3>{}));
    DeleteFileA(ini.c_str());
    // Three empty keys read back as a capture that holds nothing.
    EXPECT_EQ(keep({"", "", ""}), wallpaper::CapturedWallpaper{});
    using wallpaper::CapturedWallpaper;
    // The text form wraps each value in angle brackets and writes "-" for a missing one:
    // "<C:\\a.bmp>", "<2>", "-" gives that path, style "2" and no tile.
    EXPECT_EQ(CapturedWallpaper::FromTexts("<C:\\a.bmp>", "<2>", "-"),
              (CapturedWallpaper{"C:\\a.bmp", "2", std::nullopt}));
    // "<>" is an empty path, which is a desktop without a picture, and is different from "-".
    EXPECT_EQ(CapturedWallpaper::FromTexts("<>", "<2>", "<0>"), (CapturedWallpaper{"", "2", "0"}));
    // A single text in neither form, or an empty tile text, turns the whole capture into nothing,
    // even when the other two texts are valid.
    EXPECT_EQ(CapturedWallpaper::FromTexts("C:\\a.bmp", "<2>", "<0>"), CapturedWallpaper{});
    EXPECT_EQ(CapturedWallpaper::FromTexts("<C:\\a.bmp>", "2", "<0>"), CapturedWallpaper{});
    EXPECT_EQ(CapturedWallpaper::FromTexts("<C:\\a.bmp>", "<2>", ""), CapturedWallpaper{});
}

// ---- what a change writes ----

// The same picture again, in the same style, rewrites nothing; any difference in
// what conv.bmp was made from, or in conv.bmp itself, makes it anew.
TEST_F(WallpaperTest, TheSamePictureAgainWritesNothing) {
    const std::string a = dir_.AddFile("a.jpg", SolidJpeg(6, 4, RGB(200, 10, 10)));
    const std::string b = dir_.AddFile("b.bmp", SolidBmp(5, 5, RGB(10, 200, 10)));
    // Opens with write-attribute access only and sets the last-write time to now, leaving the
    // bytes alone. The steps that touch a file show that a newer time is enough to cause a
    // rewrite.
    const auto touch = [](const std::string& path) {
        const base::FileHandle file(
            CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        FILETIME time{};
        GetSystemTimeAsFileTime(&time);
        SetFileTime(file.Get(), nullptr, nullptr, &time);
    };
    struct Step {
        const char* what;
        std::function<void()> before;
        const std::string& picture;
        bool realSize;
        bool rewritten;
        // The expected width of conv.bmp after the step. It only changes when the source picture
        // itself changes.
        int width;  // of the picture
    } steps[] = {
        {"first change", [] {}, a, false, true, 6},
        {"same picture, same style", [] {}, a, false, false, 6},
        {"and again", [] {}, a, false, false, 6},
        {"another wallpaper meanwhile", [&] { SetSystemWallpaper(former_); }, a, false, false, 6},
        {"real size now", [] {}, a, true, true, 6},
        {"same, real size", [] {}, a, true, false, 6},
        {"another picture", [] {}, b, true, true, 5},
        {"the first picture again", [] {}, a, true, true, 6},
        {"its file written since", [&] { touch(a); }, a, true, true, 6},
        {"its file grown", [&] { WriteFileBytes(a, SolidJpeg(7, 4, RGB(200, 10, 10))); }, a, true, true, 7},
        {"conv.bmp removed", [] { RemovePath(DesktopGuard::SystemFile()); }, a, true, true, 7},
        {"conv.bmp replaced", [] { WriteFileBytes(DesktopGuard::SystemFile(), SolidBmp(9, 4, RGB(1, 1, 1))); }, a, true,
         true, 7},
        {"conv.bmp written over", [&] { touch(DesktopGuard::SystemFile()); }, a, true, true, 7},
        {"settled", [] {}, a, true, false, 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // "another wallpaper meanwhile" shows that the system wallpaper being elsewhere does not
        // force a rewrite. The call still sets the wallpaper back, as the check on SystemWallpaper
        // below confirms.
        s.before();
        // StateOf yields nullopt when conv.bmp is missing, so after "conv.bmp removed" the
        // comparison with the new state differs.
        const std::optional<FileState> before = StateOf(DesktopGuard::SystemFile());
        const Bytes bytesBefore = before ? ReadFileBytes(DesktopGuard::SystemFile()) : Bytes{};
        Sleep(30);  // a rewrite now has another last-write time
        EXPECT_EQ(wallpaper::ApplyWallpaper(s.picture, s.realSize, kOptions), DesktopGuard::SystemFile());
        // The style and the system call as at every change.
        ExpectStyleWrittenAndTileLeft(s.realSize);
        EXPECT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());
        const std::optional<FileState> after = StateOf(DesktopGuard::SystemFile());
        ASSERT_TRUE(after.has_value());
        // The file's state must change exactly on the steps marked rewritten, and stay the same on
        // the others.
        EXPECT_EQ(before != after, s.rewritten);
        if (!s.rewritten) {
            // When nothing is rewritten, the content must also be byte for byte what it was
            // before.
            EXPECT_EQ(ReadFileBytes(DesktopGuard::SystemFile()), bytesBefore);
        }
        // What is there is the picture.
        EXPECT_EQ(graphics::Bitmap::LoadFromFile(DesktopGuard::SystemFile())->Width(), s.width);
        // No temporary file is left beside conv.bmp, whether the step rewrote it or not.
        EXPECT_FALSE(Exists(DesktopGuard::SystemFile() + ".tmp"));
    }
}

// Stretched, a picture larger than the monitor is written at the monitor's size with
// its pixels averaged; at real size it is written whole, as always.
TEST_F(WallpaperTest, LargePicturesStretchedAreWrittenAtTheMonitorsSize) {
    const graphics::PixelSize monitor = wallpaper::LargestMonitor();
    // The checks assume the largest monitor is the size reported for the primary screen.
    EXPECT_EQ(static_cast<int>(monitor.width), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(static_cast<int>(monitor.height), GetSystemMetrics(SM_CYSCREEN));
    // Twice the monitor on each side. A 1024x768 monitor, for example, gives a 2048x1536 picture.
    const int width = static_cast<int>(monitor.width) * 2, height = static_cast<int>(monitor.height) * 2;

    // A checker of single black and white pixels: averaged, an even grey.
    testing_support::Image checker{width, height, {}};
    checker.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) checker.pixels.push_back((x + y) % 2 ? 0xFFFFFF : 0x000000);
    const Bytes checkerBmp = MakeBmp({"24-bit", 40, 24, kBmpRgb}, checker);
    const std::string bmp = dir_.AddFile("checker.bmp", checkerBmp);
    // Wider than the monitor only: only the width shrinks.
    const std::string wide = dir_.AddFile("wide.jpg", SolidJpeg(width + 8, 40, RGB(20, 120, 220)));

    ASSERT_EQ(wallpaper::ApplyWallpaper(bmp, false, kOptions), DesktopGuard::SystemFile());
    auto file = graphics::Bitmap::LoadFromFile(DesktopGuard::SystemFile());
    EXPECT_EQ(file->Width(), width / 2);
    EXPECT_EQ(file->Height(), height / 2);
    EXPECT_EQ(file->BitsPerPixel(), 24);
    const graphics::Dib& dib = file->GetDib();
    // Only the pixel bytes are counted: three per pixel over a (width / 2) by (height / 2) image.
    // Every one of them must be 128.
    EXPECT_EQ(std::count(dib.bits.begin(), dib.bits.end(), std::uint8_t{128}),
              static_cast<std::ptrdiff_t>(3) * width / 2 * height / 2);

    ASSERT_EQ(wallpaper::ApplyWallpaper(wide, false, kOptions), DesktopGuard::SystemFile());
    file = graphics::Bitmap::LoadFromFile(DesktopGuard::SystemFile());
    // Only the width is clamped to the monitor's. The height of 40 already fits and stays 40, so
    // each side is limited separately and the picture's proportions are not kept.
    EXPECT_EQ(file->Width(), width / 2);
    EXPECT_EQ(file->Height(), 40);

    // Real size: the whole picture, byte for byte as the picture encodes.
    ASSERT_EQ(wallpaper::ApplyWallpaper(bmp, true, kOptions), DesktopGuard::SystemFile());
    // At real size the file must match exactly the BMP encoding of the checker's own DIB, with
    // nothing averaged or scaled.
    EXPECT_TRUE(ReadFileBytes(DesktopGuard::SystemFile()) ==
                graphics::EncodeBmp(graphics::Bitmap::FromBytes(checkerBmp)->GetDib()));
}

}  // namespace
}  // namespace testing_support
