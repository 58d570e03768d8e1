// The options beyond the settings window's in their section of a real settings file.
#include "settings/extra_options.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <optional>
#include <utility>
#include <string>

#include "support/test_support.h"

namespace {

using settings::IniFile;
using settings::SettingsUpdate;
using testing_support::TempDir;

// Each test gets a fresh temporary folder. Each file rewrite goes through SetText, so the next
// read sees the new contents.
class ExtraOptionsTest : public testing::Test {
protected:
    void SetText(const std::string& text) {
        // With all three leading arguments null, this Windows call flushes the system's cached
        // copy of the profile file. Without the flush, a read after the rewrite could see the
        // previous text.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
        dir_.AddFile("settings.ini", text);
    }
    TempDir dir_;
    // This initializer uses dir_, so dir_ must stay declared before path_; members are constructed
    // in declaration order.
    std::string path_ = dir_.Path() + "\\settings.ini";
};

// Only "1" is on, for every option and only for its own key; nothing else raises,
// the numbers that do not convert included.
TEST_F(ExtraOptionsTest, OnlyAStoredOneIsOn) {
    struct Option {
        const char* key;
        // The pointer-to-member lets one loop check every option against the same case table.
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
            // The char is cast to unsigned char first, because passing a negative char to
            // std::tolower is undefined.
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            for (const std::string& key : {std::string(o.key), lower}) {
                // Every variant also holds an [Image] section first, so the option's section is
                // never the only one in the file.
                std::string variant = "[Image]\r\nInterval=4\r\n[" + std::string(c.section) + "]\r\n";
                if (c.value) variant += key + "=" + c.value + "\r\n";
                SCOPED_TRACE(variant);
                SetText(variant);
                IniFile ini(path_);
                settings::ExtraOptions read = settings::ReadExtraOptions(ini);
                EXPECT_EQ(read.*o.flag, c.on);
                settings::ExtraOptions others = read;
                // The tested flag is cleared before comparing the rest with a default-constructed
                // ExtraOptions. Any other field raised by the same key then fails the check.
                others.*o.flag = false;
                EXPECT_EQ(others, settings::ExtraOptions{}) << "another option's key";
            }
        }
}

TEST_F(ExtraOptionsTest, OptionsAndRoundRoundTrip) {
    SetText("[Image]\r\nInterval=4\r\n");
    {
        // The update lives in its own block, so it is finished before IniFile reads the file. The
        // round's fields run folder, count, seed, position, list. The seed has its high bit set
        // and the folder is non-ASCII, so both must survive the round trip.
        SettingsUpdate update(path_);
        settings::WriteExtraOptions(update, {true, false, true, false, false, true});
        settings::WriteRound(update, {"C:\\Картинки\\", 7, 0xFFFFFFF0u, 3, std::nullopt});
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
    // Interval is never passed to the writers, yet it must still be in [Image] afterwards.
    EXPECT_EQ(ini.ReadString("Image", "Interval"), "4");
}

TEST_F(ExtraOptionsTest, ARoundWithAMissingOrBrokenNumberIsNone) {
    // The cases are RoundPosition missing, RoundCount not a number, RoundSeed empty, and an empty
    // file. No case has RoundFolder, so its absence is not what makes the round none.
    for (const char* text : {"[Extras]\r\nRoundCount=7\r\nRoundSeed=1\r\n",
                             "[Extras]\r\nRoundCount=x\r\nRoundSeed=1\r\nRoundPosition=0\r\n",
                             "[Extras]\r\nRoundCount=7\r\nRoundSeed=\r\nRoundPosition=0\r\n", ""}) {
        SCOPED_TRACE(text);
        SetText(text);
        IniFile ini(path_);
        EXPECT_FALSE(settings::ReadRound(ini));
    }
}

// The list's fingerprint: 16 hexadecimal digits, either case; anything else is no
// list, which leaves the rest of the round as it reads. Written with the round, and
// gone with ForgetRound, which leaves every other key.
TEST_F(ExtraOptionsTest, TheRoundsListIsSixteenHexadecimalDigits) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"0123456789ABCDEF", 0x0123456789ABCDEFull},
        {"fedcba9876543210", 0xFEDCBA9876543210ull},
        {"0000000000000000", 0ull},
        {"0123456789ABCDE", std::nullopt},
        {"0123456789ABCDEF0", std::nullopt},
        {"0123456789ABCDEG", std::nullopt},
        {"-123456789ABCDEF", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        SetText(std::string("[Extras]\r\nRoundCount=7\r\nRoundSeed=1\r\nRoundPosition=2\r\nRoundList=") + text +
                "\r\n");
        IniFile ini(path_);
        std::optional<settings::StoredRound> round = settings::ReadRound(ini);
        // Every row yields a round, even with a malformed RoundList. A bad list only leaves list
        // empty, and position still reads 2.
        ASSERT_TRUE(round);
        EXPECT_EQ(round->list, expected);
        EXPECT_EQ(round->position, 2);
    }

    SetText("[Image]\r\nInterval=4\r\n");
    {
        SettingsUpdate update(path_);
        settings::WriteRound(update, {"C:\\p\\", 7, 1, 3, 0xA1B2C3D4E5F60718ull});
        update.Commit();
    }
    // The list is written as exactly 16 uppercase hexadecimal digits.
    EXPECT_EQ(IniFile(path_).ReadString("Extras", "RoundList"), "A1B2C3D4E5F60718");
    EXPECT_EQ(settings::ReadRound(IniFile(path_))->list, 0xA1B2C3D4E5F60718ull);
    {
        SettingsUpdate update(path_);
        settings::WriteRound(update, {"C:\\p\\", 7, 1, 4, std::nullopt});
        update.Commit();
    }
    // A round written with no list drops the RoundList key while updating RoundPosition to 4.
    EXPECT_EQ(IniFile(path_).ReadString("Extras", "RoundList"), "");
    EXPECT_EQ(IniFile(path_).ReadString("Extras", "RoundPosition"), "4");
    {
        SettingsUpdate update(path_);
        settings::WriteExtraOptions(update, {true, false, false, false, false, false});
        settings::WriteRound(update, {"C:\\p\\", 7, 1, 3, 5ull});
        update.Commit();
    }
    {
        SettingsUpdate update(path_);
        // ForgetRound is committed in a separate update after a round and options were stored. Its
        // effect alone is checked below.
        settings::ForgetRound(update);
        update.Commit();
    }
    IniFile ini(path_);
    for (const char* key : {"RoundFolder", "RoundCount", "RoundSeed", "RoundPosition", "RoundList"})
        EXPECT_EQ(ini.ReadString("Extras", key), "") << key;
    EXPECT_FALSE(settings::ReadRound(ini));
    // NoRepeats and the [Image] interval survive ForgetRound untouched.
    EXPECT_EQ(ini.ReadString("Extras", "NoRepeats"), "1");
    EXPECT_EQ(ini.ReadString("Image", "Interval"), "4");
}

}  // namespace
