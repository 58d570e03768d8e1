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
// itself, any other key as its virtual-key code in decimal, of two digits at least
// ("Ctrl+Alt+39" is Ctrl+Alt+Right, "Ctrl+03" Ctrl+Break, "Ctrl+3" Ctrl and the digit
// 3). No combination is "None", and so is a combination whose key no
// text holds (a code outside 1 to 254 or a modifier key, which ParseCombination
// refuses; a hot-key control's key is any byte): every text written reads back, to
// the combination or to none.
std::string CombinationText(const KeyCombination& combination);
// The text back, also with blanks around its parts, the modifiers in any order and
// case and a letter in lower case; none for anything else: an empty text, an unknown
// or repeated modifier, a key code outside 1 to 254 or one of the modifier keys
// themselves.
std::optional<KeyCombination> ParseCombination(const std::string& text);

}  // namespace settings
