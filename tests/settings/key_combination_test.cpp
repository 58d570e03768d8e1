// What a combination's text reads back as: every combination a hot-key control can
// hand over, written and read again, and through a real settings file.
#include "settings/key_combination.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/behaviour_options.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"
#include "support/test_support.h"

namespace settings {

// A failure names the combination's fields.
void PrintTo(const KeyCombination& c, std::ostream* os) {
    *os << "{key " << c.key << (c.ctrl ? ", ctrl" : "") << (c.alt ? ", alt" : "") << (c.shift ? ", shift" : "") << "}";
}

}  // namespace settings

namespace {

using settings::KeyCombination;

// The keys no text holds: no code, a code past 254, Shift, Ctrl, Alt, the Windows
// keys and their left and right forms.
bool NoTextHolds(unsigned key) {
    return key == 0 || key > 254 || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN ||
           key == VK_RWIN || (key >= VK_LSHIFT && key <= VK_RMENU);
}

// Every key a hot-key control's byte holds, and some past it, with every set of
// modifiers: the text reads back to the combination, or to none at all for a key no
// text holds. Before, the codes 1 to 9 read back as the digit keys (Ctrl+Break,
// VK_CANCEL, as Ctrl+3) and the rest as no combination text, so the command's default.
TEST(KeyCombinationText, EveryCombinationReadsBackToItselfOrToNone) {
    std::vector<unsigned> keys;
    for (unsigned key = 0; key <= 255; ++key) keys.push_back(key);
    for (unsigned key : {256u, 1000u, UINT_MAX}) keys.push_back(key);
    for (unsigned key : keys)
        for (unsigned modifiers = 0; modifiers < 8; ++modifiers) {
            const KeyCombination combination{key, (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0};
            const std::string text = settings::CombinationText(combination);
            SCOPED_TRACE("key " + std::to_string(key) + ", modifiers " + std::to_string(modifiers) + ": " + text);
            EXPECT_EQ(settings::ParseCombination(text), NoTextHolds(key) ? KeyCombination{} : combination);
        }
}

// The texts written for the keys the sweep above found wanting.
TEST(KeyCombinationText, CodesBelowTenHaveTwoDigitsAndKeysNoTextHoldsAreNone) {
    const struct {
        KeyCombination combination;
        const char* text;
    } cases[] = {
        {{VK_CANCEL, true, false, false}, "Ctrl+03"},  // Ctrl+Pause as the keyboard sends it
        {{VK_BACK, false, true, false}, "Alt+08"},
        {{VK_TAB, false, false, true}, "Shift+09"},
        {{1, false, false, false}, "01"},
        {{'3', true, false, false}, "Ctrl+3"},  // the digit key itself
        {{VK_RETURN, true, true, false}, "Ctrl+Alt+13"},
        {{VK_LWIN, true, false, false}, "None"},
        {{VK_RWIN, false, true, false}, "None"},
        {{VK_LMENU, true, false, false}, "None"},
        {{VK_SHIFT, true, false, false}, "None"},
        {{255, true, true, false}, "None"},
        {{256, true, false, false}, "None"},
        {{0, true, true, true}, "None"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(settings::CombinationText(c.combination), c.text);
    }
    EXPECT_EQ(settings::ParseCombination("Ctrl+03"), (KeyCombination{VK_CANCEL, true, false, false}));
    EXPECT_EQ(settings::ParseCombination("Ctrl+3"), (KeyCombination{'3', true, false, false}));
}

// Through the settings file: Ctrl+Break stays Ctrl+Break, and a combination with a
// key no text holds is no combination at the next reading, not the command's default.
TEST(KeyCombinationText, TheSettingsFileKeepsWhatReadsBack) {
    testing_support::TempDir dir;
    const std::string path = dir.AddFile("settings.ini", std::string());
    settings::HotkeyCombinations written;
    written.next = {VK_CANCEL, true, false, false};
    written.previous = {VK_LWIN, true, false, false};
    written.pause = {255, false, true, false};
    {
        settings::SettingsUpdate update(path);
        settings::WriteHotkeyCombinations(update, written);
        update.Commit();
    }
    settings::IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Extras", "HotkeyNext"), "Ctrl+03");
    EXPECT_EQ(ini.ReadString("Extras", "HotkeyPrevious"), "None");
    EXPECT_EQ(ini.ReadString("Extras", "HotkeyPause"), "None");
    settings::HotkeyCombinations read;
    settings::ReadHotkeyCombinations(ini, read);
    EXPECT_EQ(read.next, written.next);
    EXPECT_EQ(read.previous, KeyCombination{});
    EXPECT_EQ(read.pause, KeyCombination{});
}

}  // namespace
