// The owner of the user's wallpaper, without a window: the capture from the real
// desktop settings, the copy kept in a real settings file, restoring switched on and
// off, the restore and the kept copy forgotten.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/handles.h"
#include "captured_wallpaper_printer.h"
#include "desktop_values.h"
#include "known_desktop.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"
#include "test_support.h"
#include "wallpaper/user_wallpaper.h"

namespace testing_support {
namespace {

using wallpaper::CapturedWallpaper;
using wallpaper::UserWallpaper;
using Bytes = std::vector<std::uint8_t>;

// The three kept texts, as the file holds them; all empty when nothing is kept.
struct KeptTexts {
    std::string path, style, tile;
    bool operator==(const KeptTexts&) const = default;
};
void PrintTo(const KeptTexts& k, std::ostream* out) {
    *out << "{" << k.path << ", " << k.style << ", " << k.tile << "}";
}

// Every test starts from a known desktop (KnownDesktopTest).
class UserWallpaperTest : public KnownDesktopTest {
protected:
    KeptTexts Kept() const {
        const settings::IniFile ini(file_);
        return {ini.ReadString("SavedWallpaper", "Path"), ini.ReadString("SavedWallpaper", "Style"),
                ini.ReadString("SavedWallpaper", "Tile")};
    }
    bool FileExists() const { return GetFileAttributesA(file_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // The desktop as the capture noted it: former_, style "7", tile "5".
    void ExpectFormerDesktop() const {
        EXPECT_EQ(SystemWallpaper(), former_);
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
    }
};

// ---- the capture ------------------------------------------------------------------

// What switching restoring on captures, by what the desktop shows and what the file
// keeps: the desktop's wallpaper, kept in the file; when the desktop shows the
// program's own conv.bmp or its settings cannot be read, the copy an earlier run
// kept, and the file is left as it was.
TEST_F(UserWallpaperTest, SwitchedOnCapturesTheDesktopOrTheCopyAnEarlierRunKept) {
    const std::string kept = dir_.Path() + "\\давние.bmp";
    const std::string keptFile =
        "[Image]\r\nrestore=1\r\n[SavedWallpaper]\r\nPath=<" + kept + ">\r\nStyle=-\r\nTile=<1>\r\n";
    const CapturedWallpaper keptCopy{kept, std::nullopt, "1"};
    const CapturedWallpaper nothing{};
    struct Case {
        const char* what;
        std::optional<std::string> desktop;  // "Wallpaper"; nothing: the value is missing
        const char* file;                    // the file before; nullptr: no file
        CapturedWallpaper captured;
        bool keptNow;  // the capture kept in the file; otherwise the file as it was
    } cases[] = {
        {"a picture, no file", former_, nullptr, {former_, "7", "5"}, true},
        {"a picture, another one kept by an earlier run", former_, keptFile.c_str(), {former_, "7", "5"}, true},
        {"a plain desktop", std::string(), nullptr, {"", "7", "5"}, true},
        {"conv.bmp, nothing kept", DesktopGuard::SystemFile(), nullptr, nothing, false},
        {"conv.bmp, the file without a kept copy", DesktopGuard::SystemFile(), "[Image]\r\nrestore=1\r\n", nothing,
         false},
        {"conv.bmp, a copy kept", DesktopGuard::SystemFile(), keptFile.c_str(), keptCopy, false},
        {"the per-user conv.bmp, a copy kept", DesktopGuard::UserFile(), keptFile.c_str(), keptCopy, false},
        {"conv.bmp, a copy kept in neither form", DesktopGuard::SystemFile(),
         "[SavedWallpaper]\r\nPath=C:\\a.bmp\r\nStyle=<2>\r\nTile=<0>\r\n", nothing, false},
        {"no \"Wallpaper\" value, a copy kept", std::nullopt, keptFile.c_str(), keptCopy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDesktop(former_);
        WriteDesktopValue("Wallpaper", c.desktop ? std::optional(TextValue(*c.desktop)) : std::nullopt);
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, file_.c_str());
        DeleteFileA(file_.c_str());
        if (c.file) WriteFile(c.file);
        const Bytes before = ReadFileBytes(file_);

        UserWallpaper user(file_);
        EXPECT_FALSE(user.RestoreOn());
        user.SetRestore(true);
        EXPECT_TRUE(user.RestoreOn());
        EXPECT_EQ(user.Capture(), c.captured);
        if (c.keptNow) {
            const std::array<std::string, 3> texts = c.captured.ToTexts();
            EXPECT_EQ(Kept(), (KeptTexts{texts[0], texts[1], texts[2]}));
            EXPECT_EQ(Kept().path, "<" + *c.captured.path + ">");
            if (c.file) {
                EXPECT_EQ(settings::IniFile(file_).ReadString("Image", "restore"), "1");
            }
        } else {
            EXPECT_EQ(FileExists(), c.file != nullptr);
            EXPECT_EQ(ReadFileBytes(file_), before);
        }
        // The capture reads the desktop and writes nothing there.
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
    }
}

// Keeping the capture is a safeguard: a file that cannot be written says nothing and
// leaves the capture and its restore as they are.
TEST_F(UserWallpaperTest, KeepingThatFailsLeavesTheCaptureAndItsRestoreWithoutAWord) {
    struct Case {
        const char* what;
        std::function<std::string()> file;  // prepares the file, gives its path
        std::function<base::FileHandle(const std::string&)> hold;
    } cases[] = {
        {"read-only",
         [&] {
             WriteFile("[Image]\r\nrestore=1\r\n");
             SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_READONLY);
             return file_;
         },
         [](const std::string&) { return base::FileHandle(); }},
        {"held by another program",
         [&] {
             WriteFile("[Image]\r\nrestore=1\r\n");
             return file_;
         },
         [](const std::string& path) { return LockFile(path); }},
        {"in a folder that is not there", [&] { return dir_.Path() + "\\нет\\settings.ini"; },
         [](const std::string&) { return base::FileHandle(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDesktop(former_);
        const std::string path = c.file();
        const Bytes before = ReadFileBytes(path);
        UserWallpaper user(path);
        {
            const base::FileHandle held = c.hold(path);
            user.SetRestore(true);
        }
        EXPECT_EQ(user.Capture(), (CapturedWallpaper{former_, "7", "5"}));
        EXPECT_EQ(ReadFileBytes(path), before);
        EXPECT_EQ(settings::IniFile(path).ReadString("SavedWallpaper", "Path"), "");

        SetSystemWallpaper(other_);
        WriteDesktopValue("WallpaperStyle", TextValue("2"));
        WriteDesktopValue("TileWallpaper", TextValue("1"));
        EXPECT_TRUE(user.Restore());
        ExpectFormerDesktop();
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// ---- switching restoring on and off -------------------------------------------------

// One run's switches, in order. The capture of the first switch on stays for the
// run; switched on again after an off, it is kept in the file again (the Apply that
// switched it off dropped it there); a switch that changes nothing writes nothing.
TEST_F(UserWallpaperTest, SwitchingOffAndOnAgainKeepsTheFirstCapture) {
    const CapturedWallpaper first{former_, "7", "5"};
    const KeptTexts keptFirst{"<" + former_ + ">", "<7>", "<5>"};
    struct Step {
        const char* what;
        const std::string* desktop;  // what the desktop shows at this step
        bool forgetFirst;            // the kept copy dropped from the file first, as Apply does
        bool on;
        CapturedWallpaper captured;
        KeptTexts kept;
    } steps[] = {
        {"off, before anything: nothing read, nothing written", &former_, false, false, {}, {}},
        {"on: the desktop's wallpaper, kept", &former_, false, true, first, keptFirst},
        {"on while on, the copy dropped meanwhile: nothing written", &other_, true, true, first, {}},
        {"off, dropped by Apply: the capture stays", &other_, true, false, first, {}},
        {"on again, the desktop changed meanwhile: the first capture, kept again", &other_, false, true, first,
         keptFirst},
        {"off without a drop: the file as it was", &other_, false, false, first, keptFirst},
        {"off while off: nothing written", &other_, true, false, first, {}},
    };
    UserWallpaper user(file_);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        SetDesktop(*s.desktop);
        if (s.forgetFirst) {
            settings::SettingsUpdate update(file_);
            UserWallpaper::Forget(update);
            update.Commit();
        }
        user.SetRestore(s.on);
        EXPECT_EQ(user.RestoreOn(), s.on);
        EXPECT_EQ(user.Capture(), s.captured);
        EXPECT_EQ(Kept(), s.kept);
    }
}

// Switched on while the desktop shows conv.bmp and nothing is kept, nothing is
// captured; the next switch on, also while on already, captures what the desktop
// shows then.
TEST_F(UserWallpaperTest, NothingCapturedCapturesAtTheNextSwitchOn) {
    for (const bool offBetween : {false, true}) {
        SCOPED_TRACE(offBetween ? "off between" : "on while on");
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, file_.c_str());
        DeleteFileA(file_.c_str());
        SetDesktop(DesktopGuard::SystemFile());
        UserWallpaper user(file_);
        user.SetRestore(true);
        EXPECT_FALSE(user.Capture().Captured());
        EXPECT_FALSE(FileExists());
        if (offBetween) user.SetRestore(false);
        SetDesktop(other_);
        user.SetRestore(true);
        EXPECT_EQ(user.Capture(), (CapturedWallpaper{other_, "7", "5"}));
        EXPECT_EQ(Kept(), (KeptTexts{"<" + other_ + ">", "<7>", "<5>"}));
    }
}

// ---- the restore and the kept copy forgotten ----------------------------------------

// The restore puts the capture back, style and tile as noted, when restoring is on
// and something was captured, and says so; otherwise it touches nothing. It leaves
// the file to the exit's save.
TEST_F(UserWallpaperTest, RestorePutsTheCaptureBackOnlyWhenOnAndCaptured) {
    const std::string keptFile = "[SavedWallpaper]\r\nPath=<" + former_ + ">\r\nStyle=-\r\nTile=<1>\r\n";
    const std::string conv = DesktopGuard::SystemFile();
    struct Case {
        const char* what;
        const std::string* desktop;  // when restoring is switched on
        const char* file;            // the file before; nullptr: no file
        std::vector<bool> switches;
        bool restored;
        std::optional<std::string> style, tile;  // after a restore
    } cases[] = {
        {"on", &former_, nullptr, {true}, true, "7", "5"},
        {"on, the copy an earlier run kept", &conv, keptFile.c_str(), {true}, true, std::nullopt, "1"},
        {"never on", &former_, nullptr, {}, false, std::nullopt, std::nullopt},
        {"on, then off", &former_, nullptr, {true, false}, false, std::nullopt, std::nullopt},
        {"on, nothing captured", &conv, nullptr, {true}, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, file_.c_str());
        DeleteFileA(file_.c_str());
        if (c.file) WriteFile(c.file);
        SetDesktop(*c.desktop);
        UserWallpaper user(file_);
        for (bool on : c.switches) user.SetRestore(on);
        const Bytes fileBefore = ReadFileBytes(file_);

        // What the run left on the desktop.
        SetSystemWallpaper(other_);
        WriteDesktopValue("WallpaperStyle", TextValue("2"));
        WriteDesktopValue("TileWallpaper", TextValue("0"));
        EXPECT_EQ(user.Restore(), c.restored);
        if (c.restored) {
            EXPECT_EQ(SystemWallpaper(), former_);
            EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
            EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), c.style ? std::optional(TextValue(*c.style)) : std::nullopt);
            EXPECT_EQ(ReadDesktopValue("TileWallpaper"), c.tile ? std::optional(TextValue(*c.tile)) : std::nullopt);
        } else {
            EXPECT_EQ(SystemWallpaper(), other_);
            EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("2"));
            EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("0"));
        }
        EXPECT_EQ(ReadFileBytes(file_), fileBefore);
    }
}

// The kept copy leaves the file with the caller's update, in its commit and with its
// other changes, and only the section goes; nothing kept is no failure, and a commit
// that fails leaves it kept.
TEST_F(UserWallpaperTest, ForgetDropsTheKeptCopyInTheCallersUpdate) {
    const std::string kept = "[Image]\r\nrestore=1\r\n[SavedWallpaper]\r\nPath=<" + former_ +
                             ">\r\nStyle=<7>\r\nTile=<5>\r\n[WindowPosition]\r\nLeft=10\r\n";
    struct Case {
        const char* what;
        std::string file;
        bool commitFails;
    } cases[] = {
        {"kept", kept, false},
        {"nothing kept", "[Image]\r\nrestore=1\r\n[WindowPosition]\r\nLeft=10\r\n", false},
        {"kept, the file held by another program", kept, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.file);
        const Bytes before = ReadFileBytes(file_);
        settings::SettingsUpdate update(file_);
        update.WriteInteger("WindowPosition", "Left", 20);
        UserWallpaper::Forget(update);
        EXPECT_EQ(ReadFileBytes(file_), before) << "before the commit";
        if (c.commitFails) {
            const base::FileHandle held = LockFile(file_);
            EXPECT_THROW(update.Commit(), settings::ProfileWriteError);
        } else {
            update.Commit();
        }
        const settings::IniFile ini(file_);
        if (c.commitFails) {
            EXPECT_EQ(ReadFileBytes(file_), before);
            EXPECT_EQ(Kept(), (KeptTexts{"<" + former_ + ">", "<7>", "<5>"}));
            continue;
        }
        EXPECT_EQ(Kept(), KeptTexts{});
        const Bytes after = ReadFileBytes(file_);
        EXPECT_EQ(std::string(after.begin(), after.end()).find("SavedWallpaper"), std::string::npos);
        EXPECT_EQ(ini.ReadString("Image", "restore"), "1");
        EXPECT_EQ(ini.ReadString("WindowPosition", "Left"), "20");
    }
}

}  // namespace
}  // namespace testing_support
