// The key a settings file's lock and window are named by: every way of naming the
// one file gives the same key, another file another key.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/single_instance.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

std::string Upper(std::string text) {
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::string ShortPath(const std::string& path) {
    char buffer[MAX_PATH] = {};
    DWORD n = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

TEST(SettingsFileKey, EveryNameOfTheOneFileGivesItsKeyAndOtherFilesOthers) {
    TempDir dir;
    const std::string folder = dir.AddDir("Папка с длинным именем");
    dir.AddDir("Папка с длинным именем\\вложенная");
    dir.AddDir("Другая папка");
    const std::string path = folder + "\\settings.ini";
    const std::wstring key = app::SettingsFileKey(path);

    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(key.find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << "not a name part: " << key.c_str();

    const std::string shortFolder = ShortPath(folder);
    ASSERT_FALSE(shortFolder.empty());
    ASSERT_NE(Upper(shortFolder), Upper(folder)) << "the system made no short name";
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\') c = '/';

    const struct {
        const char* name;
        std::string path;
        bool same;
    } cases[] = {
        {"the same path", path, true},
        {"in capitals, Cyrillic letters included", Upper(path), true},
        {"through a subfolder and \"..\"", folder + "\\вложенная\\..\\settings.ini", true},
        {"with a \".\" step", folder + "\\.\\settings.ini", true},
        {"with forward slashes", slashed, true},
        {"through the \\\\?\\ prefix", "\\\\?\\" + path, true},
        {"through the folder's short name", shortFolder + "\\settings.ini", true},
        {"in another folder", dir.Path() + "\\Другая папка\\settings.ini", false},
        {"in the parent folder", dir.Path() + "\\settings.ini", false},
        {"another file in the same folder", folder + "\\settings2.ini", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.same)
            EXPECT_EQ(app::SettingsFileKey(c.path), key);
        else
            EXPECT_NE(app::SettingsFileKey(c.path), key);
    }
}

}  // namespace
