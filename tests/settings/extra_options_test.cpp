// The options beyond the settings window's in their section of a real settings file.
#include "settings/extra_options.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <string>

#include "support/test_support.h"

namespace {

using settings::IniFile;
using settings::SettingsUpdate;
using testing_support::TempDir;

class ExtraOptionsTest : public testing::Test {
protected:
    void SetText(const std::string& text) {
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
        dir_.AddFile("settings.ini", text);
    }
    TempDir dir_;
    std::string path_ = dir_.Path() + "\\settings.ini";
};

// Only "1" is on, for every option and only for its own key; nothing else raises,
// the numbers that do not convert included.
TEST_F(ExtraOptionsTest, OnlyAStoredOneIsOn) {
    struct Option {
        const char* key;
        bool settings::ExtraOptions::*flag;
    } options[] = {{"NoRepeats", &settings::ExtraOptions::noRepeats},
                   {"Hotkeys", &settings::ExtraOptions::hotkeys},
                   {"WatchFolder", &settings::ExtraOptions::watchFolder},
                   {"StayOutOfTheWay", &settings::ExtraOptions::stayOutOfTheWay},
                   {"AllFormats", &settings::ExtraOptions::allFormats},
                   {"Smoothing", &settings::ExtraOptions::smoothing}};
    struct Case {
        const char* section;
        const char* value;  // null: no key
        bool on;
    } cases[] = {
        {"Image", "1", false},    {"Extras", nullptr, false}, {"Extras", "", false}, {"Extras", "0", false},
        {"Extras", "yes", false}, {"Extras", "2", false},     {"Extras", "1", true}, {"extras", "1", true},
    };
    for (const Option& o : options)
        for (const Case& c : cases) {
            // The key as designed and in lower case: the same option.
            std::string lower = o.key;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            for (const std::string& key : {std::string(o.key), lower}) {
                std::string variant = "[Image]\r\nInterval=4\r\n[" + std::string(c.section) + "]\r\n";
                if (c.value) variant += key + "=" + c.value + "\r\n";
                SCOPED_TRACE(variant);
                SetText(variant);
                IniFile ini(path_);
                settings::ExtraOptions read = settings::ReadExtraOptions(ini);
                EXPECT_EQ(read.*o.flag, c.on);
                settings::ExtraOptions others = read;
                others.*o.flag = false;
                EXPECT_EQ(others, settings::ExtraOptions{}) << "another option's key";
            }
        }
}

TEST_F(ExtraOptionsTest, OptionsAndRoundRoundTrip) {
    SetText("[Image]\r\nInterval=4\r\n");
    {
        SettingsUpdate update(path_);
        settings::WriteExtraOptions(update, {true, false, true, false, false, true});
        settings::WriteRound(update, {"C:\\Картинки\\", 7, 0xFFFFFFF0u, 3});
        update.Commit();
    }
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Extras", "NoRepeats"), "1");
    EXPECT_EQ(ini.ReadString("Extras", "Hotkeys"), "0");
    EXPECT_EQ(ini.ReadString("Extras", "WatchFolder"), "1");
    EXPECT_EQ(ini.ReadString("Extras", "StayOutOfTheWay"), "0");
    EXPECT_EQ(ini.ReadString("Extras", "AllFormats"), "0");
    EXPECT_EQ(ini.ReadString("Extras", "Smoothing"), "1");
    EXPECT_EQ(settings::ReadExtraOptions(ini), (settings::ExtraOptions{true, false, true, false, false, true}));
    std::optional<settings::StoredRound> round = settings::ReadRound(ini);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->folder, "C:\\Картинки\\");
    EXPECT_EQ(round->count, 7);
    EXPECT_EQ(round->seed, 0xFFFFFFF0u);
    EXPECT_EQ(round->position, 3);
    EXPECT_EQ(ini.ReadString("Image", "Interval"), "4");
}

TEST_F(ExtraOptionsTest, ARoundWithAMissingOrBrokenNumberIsNone) {
    for (const char* text : {"[Extras]\r\nRoundCount=7\r\nRoundSeed=1\r\n",
                             "[Extras]\r\nRoundCount=x\r\nRoundSeed=1\r\nRoundPosition=0\r\n",
                             "[Extras]\r\nRoundCount=7\r\nRoundSeed=\r\nRoundPosition=0\r\n", ""}) {
        SCOPED_TRACE(text);
        SetText(text);
        IniFile ini(path_);
        EXPECT_FALSE(settings::ReadRound(ini));
    }
}

}  // namespace
