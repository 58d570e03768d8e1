// The options beyond the settings window's in their section of a real settings file.
#include "settings/extra_options.h"

#include <gtest/gtest.h>
#include <windows.h>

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

// Only "1" is on; nothing else raises, the numbers that do not convert included. Each
// option reads its own key only.
TEST_F(ExtraOptionsTest, OnlyAStoredOneIsOn) {
    struct Option {
        const char* key;
        bool settings::ExtraOptions::*flag;
    } options[] = {{"NoRepeats", &settings::ExtraOptions::noRepeats},
                   {"AllFormats", &settings::ExtraOptions::allFormats},
                   {"Smoothing", &settings::ExtraOptions::smoothing}};
    struct Case {
        const char* text;  // %s: the key
        bool on;
    } cases[] = {
        {"[Image]\r\nInterval=4\r\n", false},
        {"[Extras]\r\n", false},
        {"[Extras]\r\n%s=\r\n", false},
        {"[Extras]\r\n%s=0\r\n", false},
        {"[Extras]\r\n%s=yes\r\n", false},
        {"[Extras]\r\n%s=2\r\n", false},
        {"[Extras]\r\n%s=1\r\n", true},
        {"[extras]\r\n%s=1\r\n", true},
    };
    for (const Option& o : options) {
        for (const Case& c : cases) {
            std::string text = c.text;
            if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, o.key);
            if (c.text == std::string("[extras]\r\n%s=1\r\n")) CharLowerA(text.data());
            SCOPED_TRACE(text);
            SetText(text);
            IniFile ini(path_);
            const settings::ExtraOptions read = settings::ReadExtraOptions(ini);
            for (const Option& other : options) EXPECT_EQ(read.*other.flag, c.on && other.flag == o.flag) << other.key;
        }
    }
}

TEST_F(ExtraOptionsTest, OptionsAndRoundRoundTrip) {
    SetText("[Image]\r\nInterval=4\r\n");
    {
        SettingsUpdate update(path_);
        settings::WriteExtraOptions(update, {true, false, true});
        settings::WriteRound(update, {"C:\\Картинки\\", 7, 0xFFFFFFF0u, 3});
        update.Commit();
    }
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Extras", "NoRepeats"), "1");
    EXPECT_EQ(ini.ReadString("Extras", "AllFormats"), "0");
    EXPECT_EQ(ini.ReadString("Extras", "Smoothing"), "1");
    EXPECT_EQ(settings::ReadExtraOptions(ini), (settings::ExtraOptions{true, false, true}));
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
