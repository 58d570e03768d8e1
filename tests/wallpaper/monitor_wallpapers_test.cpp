// The user's wallpaper per monitor, where the system keeps one per monitor: the
// capture, the kept copy in a real settings file, the restore after a normal run and
// after a crash, and everything as before where the system has no such object.
// Wine has none: a stand-in server of the tests' own plays the system's object
// (desktop_wallpaper_standin.h) and records what the program asks of it. What the
// stand-in cannot show is how the real object treats the desktop settings while it
// sets a monitor's wallpaper; the tests hold the program to the documented calls.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "base/handles.h"
#include "captured_wallpaper_printer.h"
#include "known_desktop.h"
#include "desktop_values.h"
#include "desktop_wallpaper_standin.h"
#include "settings/ini_file.h"
#include "test_support.h"
#include "wallpaper/user_wallpaper.h"
#include "wallpaper/wallpaper.h"

namespace testing_support {
namespace {

using wallpaper::CapturedWallpaper;
using wallpaper::MonitorWallpaper;
using wallpaper::UserWallpaper;
using Bytes = std::vector<std::uint8_t>;

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Monitors as the system names them: device paths.
const std::string kA = "\\\\?\\DISPLAY#ZOR0A01#5&1a2b3c&0&UID4352#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
const std::string kB = "\\\\?\\DISPLAY#ZOR0B02#5&1a2b3c&0&UID4353#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
const std::string kC = "\\\\?\\DISPLAY#ZOR0C03#5&1a2b3c&0&UID4354#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";

// Whether the system's desktop wallpaper class can be created now.
bool ClassThere() {
    const base::ComScope com;
    IUnknown* object = nullptr;
    const CLSID desktopWallpaper = {0xc2cf3110, 0x460e, 0x4fc1, {0xb9, 0xd0, 0x8a, 0x1c, 0x0c, 0x9c, 0xc4, 0xbd}};
    if (FAILED(
            CoCreateInstance(desktopWallpaper, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object))))
        return false;
    object->Release();
    return true;
}

// Every test starts from a known desktop (KnownDesktopTest).
class MonitorWallpaperTest : public KnownDesktopTest {
protected:
    void RemoveFile() const {
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, file_.c_str());
        DeleteFileA(file_.c_str());
    }
    std::string Kept(const std::string& key) const {
        return settings::IniFile(file_).ReadString("SavedWallpaper", key);
    }
    // The desktop's former wallpaper with the monitors and position given.
    CapturedWallpaper Former(std::vector<MonitorWallpaper> monitors, std::optional<int> position) const {
        return {former_, "7", "5", std::move(monitors), position};
    }
};

// ---- the capture --------------------------------------------------------------------

// The capture notes each monitor's wallpaper in the system's order, and the position;
// a monitor showing the program's own file is left out, and one the system cannot
// answer for; the program's file on every monitor is nothing captured, whatever the
// desktop settings say. The capture asks and sets nothing.
TEST_F(MonitorWallpaperTest, CaptureNotesEachMonitorsWallpaperAndThePositionButNeverTheProgramsFile) {
    const std::string a = dir_.Path() + "\\Обои\\море.jpg", c = dir_.Path() + "\\c.png";
    const std::string conv = DesktopGuard::SystemFile(), userConv = DesktopGuard::UserFile();
    struct Case {
        const char* what;
        StandInState state;
        CapturedWallpaper captured;
    } cases[] = {
        {"three monitors, one without a picture",
         {{kA, kB, kC}, {{kA, a}, {kB, ""}, {kC, c}}, 4},
         Former({{kA, a}, {kB, ""}, {kC, c}}, 4)},
        {"the program's files on two of them",
         {{kA, kB, kC}, {{kA, conv}, {kB, a}, {kC, userConv + ".tmp"}}, 3},
         Former({{kB, a}}, 3)},
        {"the Windows directory's file in capitals", {{kA, kB}, {{kA, a}, {kB, Upper(conv)}}, 0}, Former({{kA, a}}, 0)},
        {"a monitor the system cannot answer for",
         {{kA, kB, kC}, {{kA, a}, {kC, c}}, 5},
         Former({{kA, a}, {kC, c}}, 5)},
        {"no position", {{kA}, {{kA, a}}, std::nullopt}, Former({{kA, a}}, std::nullopt)},
        {"no monitors listed", {{}, {{kA, a}}, 2}, Former({}, 2)},
        {"the program's files on every monitor", {{kA, kB}, {{kA, conv}, {kB, userConv}}, 2}, CapturedWallpaper{}},
        {"the program's file on every monitor that answers", {{kA, kB}, {{kA, conv}}, 2}, CapturedWallpaper{}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetDesktop(former_);
        const DesktopWallpaperStandIn standIn(k.state);
        EXPECT_EQ(wallpaper::CaptureWallpaper(), k.captured);
        EXPECT_EQ(standIn.State(), k.state);
        for (const std::string& call : standIn.Calls()) EXPECT_EQ(call.rfind("Set", 0), std::string::npos) << call;
    }
    // What it asks, in order.
    const DesktopWallpaperStandIn standIn({{kA, kB}, {{kA, a}, {kB, c}}, 4});
    wallpaper::CaptureWallpaper();
    EXPECT_EQ(standIn.Calls(),
              (std::vector<std::string>{"GetMonitorDevicePathCount", "GetMonitorDevicePathAt\t0", "GetWallpaper\t" + kA,
                                        "GetMonitorDevicePathAt\t1", "GetWallpaper\t" + kB, "GetPosition"}));
}

// The program's own file in the desktop settings is nothing captured, as before: the
// system's object is not asked at all then.
TEST_F(MonitorWallpaperTest, CaptureOfTheProgramsFileInTheDesktopSettingsAsksNoMonitor) {
    const DesktopWallpaperStandIn standIn({{kA}, {{kA, former_}}, 2});
    SetDesktop(DesktopGuard::SystemFile());
    EXPECT_EQ(wallpaper::CaptureWallpaper(), CapturedWallpaper{});
    EXPECT_TRUE(standIn.Calls().empty());
}

// ---- the restore --------------------------------------------------------------------

// The restore puts the desktop settings back first, then the position, then each
// monitor's wallpaper in the order noted; a monitor no longer there fails and the
// rest go on. Nothing noted per monitor asks the system nothing.
TEST_F(MonitorWallpaperTest, RestoreSetsThePositionAndEachMonitorAfterTheDesktopSettings) {
    const std::string a = dir_.Path() + "\\Обои\\море.jpg", c = dir_.Path() + "\\c.png";
    const std::string gone = "\\\\?\\DISPLAY#ZOR0D04#5&1a2b3c&0&UID4355#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
    const std::string conv = DesktopGuard::SystemFile();
    const StandInState runLeft{{kA, kB, kC}, {{kA, conv}, {kB, conv}, {kC, conv}}, 2};
    struct Case {
        const char* what;
        CapturedWallpaper saved;
        std::vector<std::string> calls;
        StandInState after;
    } cases[] = {
        {"three monitors and one gone",
         Former({{kA, a}, {gone, other_}, {kB, ""}, {kC, c}}, 3),
         {"SetPosition\t3\t" + former_, "SetWallpaper\t" + kA + "\t" + a + "\t" + former_,
          "SetWallpaper\t" + gone + "\t" + other_ + "\t" + former_, "SetWallpaper\t" + kB + "\t\t" + former_,
          "SetWallpaper\t" + kC + "\t" + c + "\t" + former_},
         {{kA, kB, kC}, {{kA, a}, {kB, ""}, {kC, c}}, 3}},
        {"monitors without a position",
         Former({{kC, c}}, std::nullopt),
         {"SetWallpaper\t" + kC + "\t" + c + "\t" + former_},
         {{kA, kB, kC}, {{kA, conv}, {kB, conv}, {kC, c}}, 2}},
        {"a position alone", Former({}, 0), {"SetPosition\t0\t" + former_}, {{kA, kB, kC}, runLeft.wallpapers, 0}},
        {"nothing per monitor", Former({}, std::nullopt), {}, runLeft},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const DesktopWallpaperStandIn standIn(runLeft);
        SetSystemWallpaper(other_);
        WriteDesktopValue("WallpaperStyle", TextValue("2"));
        WriteDesktopValue("TileWallpaper", TextValue("0"));
        wallpaper::RestoreWallpaper(k.saved);
        EXPECT_EQ(standIn.Calls(), k.calls);
        EXPECT_EQ(standIn.State(), k.after);
        EXPECT_EQ(SystemWallpaper(), former_);
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
    }
    // Nothing captured is nothing restored, monitors or not.
    const DesktopWallpaperStandIn standIn(runLeft);
    CapturedWallpaper nothing = Former({{kA, a}}, 3);
    nothing.path.reset();
    wallpaper::RestoreWallpaper(nothing);
    EXPECT_TRUE(standIn.Calls().empty());
    EXPECT_EQ(SystemWallpaper(), former_);
}

// ---- the kept copy ------------------------------------------------------------------

// The kept copy through the real settings file: the capture of a normal start keeps
// each monitor and the position, values of every kind exactly; a run that then ended
// without its restore (the program's file on every monitor, in the desktop settings
// or not) captures that kept copy at the next start, and its restore puts each
// monitor back. An earlier copy's extra monitors do not linger.
TEST_F(MonitorWallpaperTest, KeptCopyOfEachMonitorComesBackAfterARunThatDidNotRestore) {
    struct Case {
        const char* what;
        std::string monitor, path;  // one monitor's; beside it kA with former_
    } cases[] = {
        {"Cyrillic, in the code page", kB, dir_.Path() + "\\Обои\\море.jpg"},
        {"Greek and Chinese, outside the code page", kB, dir_.Path() + "\\Φωτογραφίες\\写真 θάλασσα.jpg"},
        {"blanks at both ends", kB, " C:\\a b\\c.jpg "},
        {"double and single quotes", kB, "\"C:\\quoted.jpg\" 'x'"},
        {"brackets, equals and semicolons", kB, "C:\\x=y;z\\[w]<v>.jpg"},
        {"no picture", kB, ""},
        {"an odd monitor name", " \"Монитор\" = <1>; ", "C:\\a.jpg"},
    };
    const std::string conv = DesktopGuard::SystemFile();
    for (const bool inDesktopSettings : {true, false})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (inDesktopSettings ? ", conv.bmp in the desktop settings too" : ""));
            WriteFile("[SavedWallpaper]\r\nPath=<C:\\old.bmp>\r\nMonitors=3\r\nMonitor3=<old>\r\nMonitorPath3=<x>\r\n");
            SetDesktop(former_);
            const StandInState state{{kA, k.monitor}, {{kA, former_}, {k.monitor, k.path}}, 5};
            DesktopWallpaperStandIn standIn(state);
            const CapturedWallpaper expected = Former({{kA, former_}, {k.monitor, k.path}}, 5);
            {
                UserWallpaper first(file_);
                first.SetRestore(true);
                EXPECT_EQ(first.Capture(), expected);
            }
            EXPECT_EQ(Kept("Position"), "5");
            EXPECT_EQ(Kept("Monitors"), "2");
            EXPECT_EQ(Kept("Monitor2"), "<" + k.monitor + ">");
            EXPECT_EQ(Kept("MonitorPath2"), "<" + k.path + ">");
            EXPECT_EQ(Kept("Monitor3"), "");

            // The run ends without its restore: the program's file everywhere.
            if (inDesktopSettings) SetDesktop(conv);
            standIn.Set({state.monitors, {{kA, conv}, {k.monitor, conv}}, 2});
            const Bytes before = ReadFileBytes(file_);
            UserWallpaper next(file_);
            next.SetRestore(true);
            EXPECT_EQ(next.Capture(), expected);
            EXPECT_EQ(ReadFileBytes(file_), before);
            SetDesktop(other_);
            EXPECT_TRUE(next.Restore());
            EXPECT_EQ(SystemWallpaper(), former_);
            EXPECT_EQ(standIn.State(), state);
            RemoveFile();
        }
}

// A kept copy without per-monitor keys (kept before monitors were) has none; one whose
// per-monitor keys are malformed keeps its desktop settings and drops them all.
TEST_F(MonitorWallpaperTest, MalformedPerMonitorKeysDropThePerMonitorPartAlone) {
    const std::string desktop = "[SavedWallpaper]\r\nPath=<" + former_ + ">\r\nStyle=<7>\r\nTile=<5>\r\n";
    const std::string one = "Monitors=1\r\nMonitor1=<" + kA + ">\r\nMonitorPath1=<C:\\a.jpg>\r\n";
    const CapturedWallpaper alone = Former({}, std::nullopt);
    struct Case {
        const char* what;
        std::string keys;
        CapturedWallpaper kept;
    } cases[] = {
        {"none: kept before monitors were", "", alone},
        {"one monitor and the position", "Position=4\r\n" + one, Former({{kA, "C:\\a.jpg"}}, 4)},
        {"the position alone", "Position=4\r\n", Former({}, 4)},
        {"no monitors counted", "Monitors=0\r\nPosition=1\r\n", Former({}, 1)},
        {"a count that is no number", "Position=4\r\nMonitors=two\r\n", alone},
        {"a negative count", "Monitors=-1\r\n", alone},
        {"a count past the most kept", "Monitors=65\r\n", alone},
        {"a count past the monitors kept", "Monitors=2\r\n" + one.substr(one.find('\n') + 1), alone},
        {"an identifier without brackets", "Monitors=1\r\nMonitor1=" + kA + "\r\nMonitorPath1=<C:\\a.jpg>\r\n", alone},
        {"an empty identifier", "Monitors=1\r\nMonitor1=<>\r\nMonitorPath1=<C:\\a.jpg>\r\n", alone},
        {"a path without brackets", "Monitors=1\r\nMonitor1=<" + kA + ">\r\nMonitorPath1=C:\\a.jpg\r\n", alone},
        {"a missing path", "Monitors=1\r\nMonitor1=<" + kA + ">\r\n", alone},
        {"a position in brackets", "Position=<4>\r\n" + one, alone},
        {"a position that is no number", "Position=4x\r\n" + one, alone},
        {"a negative position", "Position=-4\r\n" + one, alone},
    };
    SetDesktop(DesktopGuard::SystemFile());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteFile(desktop + k.keys);
        UserWallpaper user(file_);
        user.SetRestore(true);
        EXPECT_EQ(user.Capture(), k.kept);
    }
    // A copy whose desktop part is not kept is nothing, monitors or not.
    WriteFile("[SavedWallpaper]\r\nPath=C:\\a.bmp\r\nStyle=-\r\nTile=-\r\nPosition=4\r\n" + one);
    UserWallpaper user(file_);
    user.SetRestore(true);
    EXPECT_EQ(user.Capture(), CapturedWallpaper{});
}

// What cannot be kept in a line is not kept: the desktop settings are kept alone. The
// most monitors kept come back whole.
TEST_F(MonitorWallpaperTest, PerMonitorTextsThatCannotBeKeptAreLeftOut) {
    const auto texts = [](const CapturedWallpaper& c) { return c.MonitorTexts(); };
    EXPECT_TRUE(texts(Former({{kA, "C:\\a\r\nb.jpg"}}, 4)).empty());
    EXPECT_TRUE(texts(Former({{"A\nB", "C:\\a.jpg"}}, 4)).empty());
    EXPECT_TRUE(texts(Former({{"", "C:\\a.jpg"}}, 4)).empty());
    EXPECT_TRUE(texts(Former({{kA, "C:\\a.jpg"}}, -1)).empty());
    EXPECT_TRUE(texts(Former({}, std::nullopt)).empty());
    std::vector<MonitorWallpaper> many;
    for (int i = 0; i < wallpaper::kMaxKeptMonitors + 1; ++i)
        many.push_back({"M" + std::to_string(i), "C:\\" + std::to_string(i) + ".jpg"});
    EXPECT_TRUE(texts(Former(many, 4)).empty());
    many.pop_back();
    const std::vector<std::pair<std::string, std::string>> kept = texts(Former(many, 4));
    ASSERT_EQ(kept.size(), 2u + 2 * many.size());
    EXPECT_EQ(kept[0], (std::pair<std::string, std::string>{"Position", "4"}));
    EXPECT_EQ(kept[1], (std::pair<std::string, std::string>{"Monitors", "64"}));
    EXPECT_EQ(kept[2], (std::pair<std::string, std::string>{"Monitor1", "<M0>"}));
    EXPECT_EQ(kept[3], (std::pair<std::string, std::string>{"MonitorPath1", "<C:\\0.jpg>"}));
    const std::map<std::string, std::string> keys(kept.begin(), kept.end());
    CapturedWallpaper back = Former({{kA, "stale"}}, 1);
    EXPECT_TRUE(back.ReadMonitorTexts([&](const std::string& key) {
        const auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    }));
    EXPECT_EQ(back, Former(many, 4));

    // Kept by the program: the desktop settings alone.
    const DesktopWallpaperStandIn standIn({{kA}, {{kA, "C:\\a\nb.jpg"}}, 4});
    UserWallpaper user(file_);
    user.SetRestore(true);
    EXPECT_EQ(user.Capture(), Former({{kA, "C:\\a\nb.jpg"}}, 4));
    EXPECT_EQ(Kept("Path"), "<" + former_ + ">");
    EXPECT_EQ(Kept("Position"), "");
    EXPECT_EQ(Kept("Monitors"), "");
}

// ---- without the system's object ----------------------------------------------------

// Where the system keeps no wallpaper per monitor (Windows 7, Wine), everything is as
// before: the capture has no monitors and no position, the kept copy no per-monitor
// keys, and a restore of a copy with monitors puts the desktop settings back alone.
TEST_F(MonitorWallpaperTest, WithoutTheSystemsObjectEverythingIsAsBefore) {
    { const DesktopWallpaperStandIn standIn({{kA}, {{kA, former_}}, 4}); }
    ASSERT_FALSE(ClassThere()) << "the stand-in is left registered";
    EXPECT_EQ(wallpaper::CaptureWallpaper(), Former({}, std::nullopt));

    UserWallpaper user(file_);
    user.SetRestore(true);
    EXPECT_EQ(user.Capture(), Former({}, std::nullopt));
    const Bytes kept = ReadFileBytes(file_);
    EXPECT_EQ(std::string(kept.begin(), kept.end()),
              Ansi("[SavedWallpaper]\r\nPath=<" + former_ + ">\r\nStyle=<7>\r\nTile=<5>\r\n"));

    SetSystemWallpaper(other_);
    WriteDesktopValue("WallpaperStyle", TextValue("2"));
    wallpaper::RestoreWallpaper(Former({{kA, other_}}, 4));
    EXPECT_EQ(SystemWallpaper(), former_);
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
}

}  // namespace
}  // namespace testing_support
