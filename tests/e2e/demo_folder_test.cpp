// The first run that tools/seed-demo.sh prepares, seen from Windows: the seeded
// settings.ini holds every key the program reads, every demo picture opens with the
// program's own readers, and the real program started there lists them all and
// shows one at a click on its tray icon.
//
// Run by tests/tools/demo_seeding_test.sh after it has seeded a fresh folder:
//   ZORVANE_DEMO_BIN    the seeded program folder (Windows path)
//   ZORVANE_DEMO_COUNT  the number of picture files the script made
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/text.h"
#include "fixture_files.h"
#include "graphics/picture.h"
#include "running_program.h"
#include "settings/conversion.h"
#include "settings/ini_file.h"

namespace e2e {
namespace {

std::string Environment(const char* name) {
    char buffer[1024];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// Every file below the folder, with its full path, but for the seeding script's
// marker, which names the folder as one the script made and may make again.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::function<void(const std::string&)> walk = [&](const std::string& dir) {
        WIN32_FIND_DATAW found;
        const base::FindHandle find(FindFirstFileW(base::Widen(dir + "\\*").c_str(), &found));
        if (!find) return;
        do {
            std::string name = base::Narrow(found.cFileName);
            if (name == "." || name == ".." || name == ".zorvane-demo") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                walk(dir + "\\" + name);
            else
                files.push_back(dir + "\\" + name);
        } while (FindNextFileW(find.Get(), &found));
    };
    walk(folder);
    return files;
}

class DemoFolder : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = Environment("ZORVANE_DEMO_BIN");
        ASSERT_FALSE(bin_.empty()) << "run through tests/tools/demo_seeding_test.sh: ZORVANE_DEMO_BIN is not set";
        count_ = std::atoi(Environment("ZORVANE_DEMO_COUNT").c_str());
        ASSERT_GT(count_, 0) << "ZORVANE_DEMO_COUNT is not set";
    }
    std::string Settings() const { return bin_ + "\\settings.ini"; }
    std::string Stored(const char* section, const char* key) const {
        return ReadProfileString(Settings(), section, key);
    }

    std::string bin_;
    int count_ = 0;
};

TEST_F(DemoFolder, SettingsHoldEveryKeyTheProgramReads) {
    using namespace settings;
    // The start-up load's keys in its order, then the settings window's [autorun] on.
    const struct {
        const char* section;
        const char* key;
        const char* expected;  // null: any number
    } keys[] = {
        {kWindowPositionSection, kLeftKey, nullptr},
        {kWindowPositionSection, kTopKey, nullptr},
        {kWindowSizeSection, kHeightKey, nullptr},
        {kWindowSizeSection, kWidthKey, nullptr},
        {kImageSection, kProportionalKey, nullptr},
        {kImageSection, kCenterKey, nullptr},
        {kImageSection, kIncrementalDisplayKey, nullptr},
        {kImageSection, kStayOnTopKey, "0"},
        {kImageSection, kIntervalKey, "5"},
        {kImageSection, kDesktopKey, "0"},  // a demo never changes the wallpaper
        {kImageSection, kRestoreKey, "0"},
        {kImageSection, kStrechKey, "0"},
        {kAutorunSection, kAutorunOnKey, "0"},  // nor the autostart list
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(std::string(k.section) + " / " + k.key);
        std::string value = Stored(k.section, k.key);
        EXPECT_NO_THROW(StrToInt(value)) << "'" << value << "'";
        if (k.expected) {
            EXPECT_EQ(value, k.expected);
        }
    }
    // The window opens on the screen.
    EXPECT_GE(StrToInt(Stored(kWindowPositionSection, kLeftKey)), 0);
    EXPECT_GE(StrToInt(Stored(kWindowPositionSection, kTopKey)), 0);
    EXPECT_LE(StrToInt(Stored(kWindowPositionSection, kLeftKey)) + StrToInt(Stored(kWindowSizeSection, kWidthKey)),
              GetSystemMetrics(SM_CXSCREEN));

    std::string folder = Stored(kFolderSection, kFolderKey);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\') << "the folder is stored with its final backslash";
    DWORD attributes = GetFileAttributesW(base::Widen(folder).c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << folder;
}

TEST_F(DemoFolder, EveryDemoPictureOpensWithTheProgramsReaders) {
    std::string folder = Stored(settings::kFolderSection, settings::kFolderKey);
    std::vector<std::string> files = FilesBelow(folder.substr(0, folder.size() - 1));
    ASSERT_EQ(static_cast<int>(files.size()), count_);
    bool cyrillicFolder = false;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string inside = file.substr(folder.size());
        if (inside.find('\\') != std::string::npos && static_cast<unsigned char>(inside[0]) >= 0xC0)
            cyrillicFolder = true;  // the lead byte of А to я in UTF-8
        std::unique_ptr<graphics::Picture> picture;
        ASSERT_NO_THROW(picture = graphics::LoadPictureFromFile(file, {}));
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(picture->Width(), 0);
        EXPECT_GT(picture->Height(), 0);
        // Drawing decodes the whole picture.
        base::WindowDc screen(nullptr);
        base::MemoryDc dc(CreateCompatibleDC(screen.Get()));
        base::GdiObject<HBITMAP> target(CreateCompatibleBitmap(screen.Get(), 64, 48));
        base::SelectedObject drawnOn(dc.Get(), target.Get());
        RECT dest{0, 0, 64, 48};
        EXPECT_NO_THROW(picture->Draw(dc.Get(), dest));
    }
    EXPECT_TRUE(cyrillicFolder) << "no picture in a Cyrillic-named subfolder";
}

TEST_F(DemoFolder, ProgramListsTheDemoPicturesAndShowsOneAtATrayClick) {
    RunningProgram program(bin_);
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << "no main window";
    for (HWND box : program.ErrorBoxes()) ADD_FAILURE() << "error box: " << MessageBoxText(box);
    const std::wstring listed = Wide("Картинки [" + std::to_string(count_) + "]");
    ASSERT_EQ(WindowText(main), listed);

    // A click on the tray icon shows a demo picture at once, its path in the caption.
    std::vector<HWND> tray = program.TrayIconWindows();
    ASSERT_EQ(tray.size(), 1u);
    PostMessageW(tray.front(), kTrayCallback, kTrayIconId, WM_LBUTTONUP);
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(main) != listed; })) << "the click changed nothing";
    const std::wstring caption = WindowText(main);
    const std::wstring folder = Wide(Stored(settings::kFolderSection, settings::kFolderKey));
    const std::wstring prefix = Wide(" [" + std::to_string(count_) + "] ") + folder;
    EXPECT_EQ(caption.compare(0, prefix.size(), prefix), 0) << "the caption names no demo picture";
    EXPECT_TRUE(program.ErrorBoxes().empty());

    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD code = 12345;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace e2e
