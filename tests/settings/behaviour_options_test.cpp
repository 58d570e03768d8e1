// The options beyond the settings window's in their section of a real settings file.
#include "settings/behaviour_options.h"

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

class BehaviourOptionsTest : public testing::Test {
protected:
    // Calling WritePrivateProfileStringA with a null section, key and string asks the system to
    // flush its cached copy of profile files, so later reads see the text AddFile writes next
    // rather than an earlier version of the file.
    void SetText(const std::string& text) {
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
        dir_.AddFile("settings.ini", text);
    }
    TempDir dir_;
    // This relies on declaration order: dir_ is built before path_, so its Path() is ready here,
    // and moving path_ above dir_ would read an unbuilt member.
    std::string path_ = dir_.Path() + "\\settings.ini";
};

// Only "1" is on, for every option and only for its own key; nothing else raises,
// the numbers that do not convert included.
TEST_F(BehaviourOptionsTest, OnlyAStoredOneIsOn) {
    // Each option's key name is paired with a pointer to the bool member it must set, so one loop
    // covers all seven flags.
    struct Option {
        const char* key;
        bool settings::BehaviourOptions::*flag;
    } options[] = {{"NoRepeats", &settings::BehaviourOptions::noRepeats},
                   {"Hotkeys", &settings::BehaviourOptions::hotkeys},
                   {"WatchFolder", &settings::BehaviourOptions::watchFolder},
                   {"StayOutOfTheWay", &settings::BehaviourOptions::stayOutOfTheWay},
                   {"AllFormats", &settings::BehaviourOptions::allFormats},
                   {"Smoothing", &settings::BehaviourOptions::smoothing},
                   {"PicturePerMonitor", &settings::BehaviourOptions::picturePerMonitor}};
    // The "Image" case shows the key counts only in [Extras], and "extras" shows the section name
    // is matched in any case. Empty, "0", "yes" and "2" all read as off.
    struct Case {
        const char* section;
        const char* value;  // null: no key
        bool on;
    } cases[] = {
        {"Image", "1", false},    {"Extras", nullptr, false}, {"Extras", "", false}, {"Extras", "0", false},
        {"Extras", "yes", false}, {"Extras", "2", false},     {"Extras", "1", true}, {"extras", "1", true},
    };
    // Every option meets every case under both spellings of its key: 7 options × 8 cases × 2
    // spellings gives 112 files.
    for (const Option& o : options)
        for (const Case& c : cases) {
            // The key as designed and in lower case: the same option.
            std::string lower = o.key;
            // The cast to unsigned char comes first because std::tolower is undefined for negative
            // char values other than EOF.
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            for (const std::string& key : {std::string(o.key), lower}) {
                // Each file opens with an [Image] section holding Interval=4, so the option has to
                // be found after another section.
                std::string variant = "[Image]\r\nInterval=4\r\n[" + std::string(c.section) + "]\r\n";
                if (c.value) variant += key + "=" + c.value + "\r\n";
                SCOPED_TRACE(variant);
                SetText(variant);
                IniFile ini(path_);
                settings::BehaviourOptions read = settings::ReadBehaviourOptions(ini);
                EXPECT_EQ(read.*o.flag, c.on);
                // The flag under test is cleared and the rest compared with a default
                // BehaviourOptions. A key that also set some other member would fail here.
                settings::BehaviourOptions others = read;
                others.*o.flag = false;
                EXPECT_EQ(others, settings::BehaviourOptions{}) << "another option's key";
            }
        }
}

// Options and a round are written through one SettingsUpdate, committed, and the update closed at
// the brace before the file is read back.
TEST_F(BehaviourOptionsTest, OptionsAndRoundRoundTrip) {
    SetText("[Image]\r\nInterval=4\r\n");
    {
        SettingsUpdate update(path_);
        // The initialisers are positional: the first six are the flags checked below in the same
        // order, and the last is left at its default.
        settings::WriteBehaviourOptions(update, {true, false, true, false, false, true, {}});
        // The fields are folder, count, seed, position and list. 0xFFFFFFF0 sits above the signed
        // 32-bit range, so it checks that the seed comes back as an unsigned number.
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
    EXPECT_EQ(settings::ReadBehaviourOptions(ini),
              (settings::BehaviourOptions{true, false, true, false, false, true, {}}));
    std::optional<settings::StoredRound> round = settings::ReadRound(ini);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->folder, "C:\\Картинки\\");
    EXPECT_EQ(round->count, 7);
    EXPECT_EQ(round->seed, 0xFFFFFFF0u);
    EXPECT_EQ(round->position, 3);
    // The [Image] key written before the update is still there, so writing the options kept other
    // sections.
    EXPECT_EQ(ini.ReadString("Image", "Interval"), "4");
}

// "Обои:" keeps its three choices; any other text, or none, stretches.
TEST_F(BehaviourOptionsTest, TheWallpaperFitReadsItsThreeChoicesAndStretchesOtherwise) {
    using settings::WallpaperFit;
    // Only 1 or 2 change the fit, and "= 2 " reads as Fit, so blanks around the number are
    // ignored. "01", 3, -1, "fill", an empty value and a missing key all stretch. The
    // "wallpaperfit" case shows the key matches in any case.
    struct Case {
        const char* line;  // null: no key
        WallpaperFit fit;
    } cases[] = {
        {nullptr, WallpaperFit::Stretch},           {"WallpaperFit=", WallpaperFit::Stretch},
        {"WallpaperFit=0", WallpaperFit::Stretch},  {"WallpaperFit=1", WallpaperFit::Fill},
        {"wallpaperfit=2", WallpaperFit::Fit},      {"WallpaperFit=3", WallpaperFit::Stretch},
        {"WallpaperFit=-1", WallpaperFit::Stretch}, {"WallpaperFit=01", WallpaperFit::Stretch},
        {"WallpaperFit= 2 ", WallpaperFit::Fit},    {"WallpaperFit=fill", WallpaperFit::Stretch},
    };
    for (const Case& c : cases) {
        const std::string text = "[Extras]\r\n" + std::string(c.line ? c.line : "") + "\r\n";
        SCOPED_TRACE(text);
        SetText(text);
        const settings::BehaviourOptions read = settings::ReadBehaviourOptions(IniFile(path_));
        EXPECT_EQ(read.wallpaperFit, c.fit);
        settings::BehaviourOptions others = read;
        // Setting the fit back to Stretch and comparing with the defaults shows the fit key
        // touched nothing else.
        others.wallpaperFit = WallpaperFit::Stretch;
        EXPECT_EQ(others, settings::BehaviourOptions{}) << "another option";
    }
    // For each fit, the stored text is the enum's integer value. picturePerMonitor is also set, so
    // its key must appear as "1" beside it.
    for (WallpaperFit fit : {WallpaperFit::Stretch, WallpaperFit::Fill, WallpaperFit::Fit}) {
        // The file is emptied before each write, so every key read comes from this write alone.
        SetText("");
        settings::BehaviourOptions options;
        options.wallpaperFit = fit;
        options.picturePerMonitor = true;
        {
            SettingsUpdate update(path_);
            settings::WriteBehaviourOptions(update, options);
            update.Commit();
        }
        IniFile ini(path_);
        EXPECT_EQ(ini.ReadString("Extras", "WallpaperFit"), std::to_string(static_cast<int>(fit)));
        EXPECT_EQ(ini.ReadString("Extras", "PicturePerMonitor"), "1");
        EXPECT_EQ(settings::ReadBehaviourOptions(ini), options);
    }
}

// The combinations' text: what reads as a combination, and what is none (and so the
// command's default when stored).
TEST(KeyCombinationText, ReadsWhatItWritesAndRefusesTheRest) {
    using settings::KeyCombination;
    // A null written means CombinationText must give back exactly the parsed text.
    struct Case {
        const char* text;
        std::optional<KeyCombination> read;
        const char* written;  // null: as read
    } cases[] = {
        {"Ctrl+Alt+39", KeyCombination{0x27, true, true, false}, nullptr},
        {"Ctrl+Alt+19", KeyCombination{0x13, true, true, false}, nullptr},
        {"Ctrl+Shift+120", KeyCombination{0x78, true, false, true}, nullptr},
        {"Alt+Shift+P", KeyCombination{'P', false, true, true}, nullptr},
        {"Ctrl+Alt+Shift+7", KeyCombination{'7', true, true, true}, nullptr},
        {"None", KeyCombination{}, nullptr},
        {" none ", KeyCombination{}, "None"},
        {"shift + ALT + ctrl + n", KeyCombination{'N', true, true, true}, "Ctrl+Alt+Shift+N"},
        {"Ctrl+Alt+80", KeyCombination{'P', true, true, false}, "Ctrl+Alt+P"},
        {"120", KeyCombination{0x78, false, false, false}, nullptr},
        {"Ctrl+Alt+254", KeyCombination{254, true, true, false}, nullptr},
        {"", std::nullopt, nullptr},
        {"   ", std::nullopt, nullptr},
        {"Ctrl+Alt+", std::nullopt, nullptr},
        {"Ctrl+Alt", std::nullopt, nullptr},
        {"+39", std::nullopt, nullptr},
        {"Ctrl+Ctrl+39", std::nullopt, nullptr},
        {"Win+39", std::nullopt, nullptr},
        {"Ctrl+Alt+0", KeyCombination{'0', true, true, false}, nullptr},  // the digit
        {"Ctrl+Alt+00", std::nullopt, nullptr},
        {"Ctrl+Alt+255", std::nullopt, nullptr},
        {"Ctrl+Alt+1000", std::nullopt, nullptr},
        {"Ctrl+Alt+-39", std::nullopt, nullptr},
        {"Ctrl+Alt+0x27", std::nullopt, nullptr},
        {"Ctrl+Alt+17", std::nullopt, nullptr},   // Ctrl itself
        {"Ctrl+Alt+91", std::nullopt, nullptr},   // a Windows key
        {"Ctrl+Alt+164", std::nullopt, nullptr},  // the left Alt
        {"Ctrl+Alt+ä", std::nullopt, nullptr},
        {"Ctrl+Alt+Right", std::nullopt, nullptr},
        {"Ctrl+Alt+3 9", std::nullopt, nullptr},
    };
    // The canonical form puts modifiers in Ctrl, Alt, Shift order and is read back in any order,
    // case or spacing. Letters and digits appear as characters, other keys as decimal codes: 80 is
    // written as P, 39 stays 39. Codes up to 254 are accepted, but not the modifier or Windows
    // keys such as 17, 91 and 164. "0" is the digit key, while leading zeros, 255, hex, signs,
    // repeated modifiers and key names are refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<KeyCombination> read = settings::ParseCombination(c.text);
        EXPECT_EQ(read, c.read);
        // Text is compared only when both sides parsed. A parse mismatch has already failed just
        // above.
        if (read && c.read) {
            EXPECT_EQ(settings::CombinationText(*read), c.written ? c.written : c.text);
        }
    }
}

TEST_F(BehaviourOptionsTest, CombinationsRoundTripAndABadOneIsTheDefault) {
    // "Ctrl+Alt+" has no key and "Pause" is not a form the parser takes, so both combinations fall
    // back to their defaults.
    SetText("[Extras]\r\nHotkeyNext=Ctrl+Alt+\r\nHotkeyPause=Ctrl+Alt+Pause\r\n");
    {
        IniFile ini(path_);
        EXPECT_EQ(settings::ReadBehaviourOptions(ini).hotkeyCombinations, settings::HotkeyCombinations{});
    }
    settings::BehaviourOptions options;
    options.hotkeys = true;
    // 0x78 is code 120 with Ctrl and Shift, so it is written as "Ctrl+Shift+120". The empty
    // previous combination is written as "None".
    options.hotkeyCombinations.next = {0x78, true, false, true};
    options.hotkeyCombinations.previous = {};
    options.hotkeyCombinations.pause = {'P', false, true, true};
    {
        SettingsUpdate update(path_);
        settings::WriteBehaviourOptions(update, options);
        update.Commit();
    }
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Extras", "HotkeyNext"), "Ctrl+Shift+120");
    EXPECT_EQ(ini.ReadString("Extras", "HotkeyPrevious"), "None");
    EXPECT_EQ(ini.ReadString("Extras", "HotkeyPause"), "Alt+Shift+P");
    EXPECT_EQ(settings::ReadBehaviourOptions(ini), options);
    // The defaults are written as such.
    const settings::HotkeyCombinations defaults;
    // The defaults are the codes 39, 37 and 19 with Ctrl+Alt, in decimal as the parser reads them.
    EXPECT_EQ(settings::CombinationText(defaults.next), "Ctrl+Alt+39");
    EXPECT_EQ(settings::CombinationText(defaults.previous), "Ctrl+Alt+37");
    EXPECT_EQ(settings::CombinationText(defaults.pause), "Ctrl+Alt+19");
}

TEST_F(BehaviourOptionsTest, ARoundWithAMissingOrBrokenNumberIsNone) {
    // The cases are a missing RoundPosition, a non-numeric RoundCount, an empty RoundSeed and an
    // empty file. Any one of them makes the whole round none.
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
TEST_F(BehaviourOptionsTest, TheRoundsListIsSixteenHexadecimalDigits) {
    // Only exactly 16 hex digits give a list. Fifteen or seventeen digits, a G, a minus sign or an
    // empty value give no list, yet the round still reads with position 2.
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
        ASSERT_TRUE(round);
        EXPECT_EQ(round->list, expected);
        EXPECT_EQ(round->position, 2);
    }

    SetText("[Image]\r\nInterval=4\r\n");
    {
        SettingsUpdate update(path_);
        // The list 0xA1B2C3D4E5F60718 must be stored as sixteen upper-case digits.
        settings::WriteRound(update, {"C:\\p\\", 7, 1, 3, 0xA1B2C3D4E5F60718ull});
        update.Commit();
    }
    EXPECT_EQ(IniFile(path_).ReadString("Extras", "RoundList"), "A1B2C3D4E5F60718");
    EXPECT_EQ(settings::ReadRound(IniFile(path_))->list, 0xA1B2C3D4E5F60718ull);
    {
        SettingsUpdate update(path_);
        // Writing a round with no list leaves RoundList empty while the new position, 4, is
        // stored.
        settings::WriteRound(update, {"C:\\p\\", 7, 1, 4, std::nullopt});
        update.Commit();
    }
    EXPECT_EQ(IniFile(path_).ReadString("Extras", "RoundList"), "");
    EXPECT_EQ(IniFile(path_).ReadString("Extras", "RoundPosition"), "4");
    {
        SettingsUpdate update(path_);
        // NoRepeats is set to 1 here so the checks below can show ForgetRound left it alone.
        settings::WriteBehaviourOptions(update, {true, false, false, false, false, false});
        settings::WriteRound(update, {"C:\\p\\", 7, 1, 3, 5ull});
        update.Commit();
    }
    {
        SettingsUpdate update(path_);
        // ForgetRound clears all five round keys. Afterwards ReadRound finds none, while NoRepeats
        // and the [Image] Interval remain.
        settings::ForgetRound(update);
        update.Commit();
    }
    IniFile ini(path_);
    for (const char* key : {"RoundFolder", "RoundCount", "RoundSeed", "RoundPosition", "RoundList"})
        EXPECT_EQ(ini.ReadString("Extras", key), "") << key;
    EXPECT_FALSE(settings::ReadRound(ini));
    EXPECT_EQ(ini.ReadString("Extras", "NoRepeats"), "1");
    EXPECT_EQ(ini.ReadString("Image", "Interval"), "4");
}

}  // namespace
