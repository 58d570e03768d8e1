// A key combination of the hotkeys and its text in the settings file. Plain C++
// without Windows headers: the host fuzz build reads the texts with it too.
#pragma once

#include <optional>
#include <string>

namespace settings {

// A key combination: a virtual-key code with the modifier keys held with it. Key 0 is
// no combination.
struct KeyCombination {
    unsigned key = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool operator==(const KeyCombination&) const = default;
};

// A combination as the settings file keeps it: the modifiers "Ctrl", "Alt" and
// "Shift" in this order, then the key, joined by "+"; a letter or a digit key as
// itself, any other key as its virtual-key code in decimal ("Ctrl+Alt+39" is
// Ctrl+Alt+Right). No combination is "None".
std::string CombinationText(const KeyCombination& combination);
// The text back, also with blanks around its parts, the modifiers in any order and
// case and a letter in lower case; none for anything else: an empty text, an unknown
// or repeated modifier, a key code outside 1 to 254 or one of the modifier keys
// themselves.
std::optional<KeyCombination> ParseCombination(const std::string& text);

}  // namespace settings
