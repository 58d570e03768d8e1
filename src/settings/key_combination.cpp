/*
 * Converts hotkey combinations to and from the settings file's text. CombinationText writes the
 * modifiers in a fixed order and the key as itself or as a decimal code of at least two digits.
 * ParseCombination splits on "+", treats every part but the last as a modifier, and reads the last
 * part through ParseKey, which applies the same key rules in reverse. Both sides refuse the same
 * keys through IsCombinationKey, which is why each written text parses back.
 */
#include "settings/key_combination.h"

#include <cctype>
#include <cstddef>

namespace settings {
namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    // Only spaces are trimmed; a tab stays in the part and makes it unreadable.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool EqualIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Equal only when both strings end together, so "Ctr" does not match "Ctrl".
    return i == a.size() && !b[i];
}

bool IsLetterOrDigit(unsigned key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

// Shift, Ctrl, Alt, the Windows keys and their left and right forms.
bool IsModifierKey(unsigned key) {
    return (key >= 0x10 && key <= 0x12) || key == 0x5B || key == 0x5C || (key >= 0xA0 && key <= 0xA5);
}

// The keys a combination's text holds.
bool IsCombinationKey(unsigned key) { return key >= 1 && key <= 254 && !IsModifierKey(key); }

// A letter or a digit as itself, else decimal digits without sign or leading blanks.
std::optional<unsigned> ParseKey(const std::string& text) {
    // A single character is tried first as a letter or digit key. So "3" is the digit key (code
    // 51), not code 3, and "a" becomes 'A'.
    if (text.size() == 1) {
        const unsigned c = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(text[0])));
        if (IsLetterOrDigit(c)) return c;
    }
    // More than three digits cannot be in 1 to 254, and the limit also keeps `key` from
    // overflowing.
    if (text.empty() || text.size() > 3) return std::nullopt;
    unsigned key = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        key = key * 10 + static_cast<unsigned>(c - '0');
    }
    // "16" (a modifier) and "255" are refused here, while "03" gives code 3.
    if (!IsCombinationKey(key)) return std::nullopt;
    return key;
}

}  // namespace

std::string CombinationText(const KeyCombination& combination) {
    if (!IsCombinationKey(combination.key)) return "None";
    std::string text;
    if (combination.ctrl) text += "Ctrl+";
    if (combination.alt) text += "Alt+";
    if (combination.shift) text += "Shift+";
    if (IsLetterOrDigit(combination.key))
        text += static_cast<char>(combination.key);
    else if (combination.key < 10)  // one decimal digit would read as that digit's key
        text += "0" + std::to_string(combination.key);
    else
        text += std::to_string(combination.key);
    return text;
}

std::optional<KeyCombination> ParseCombination(const std::string& text) {
    const std::string whole = Trimmed(text);
    // "None" in any case, with blanks around it, reads as the empty combination, key 0.
    if (EqualIgnoringCase(whole, "None")) return KeyCombination{};
    KeyCombination combination;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = whole.find('+', start);
        // With no "+" left, the substring runs to the end. An empty last part, as in "Ctrl+" or an
        // empty text, then fails ParseKey.
        const std::string part = Trimmed(whole.substr(start, plus == std::string::npos ? plus : plus - start));
        if (plus == std::string::npos) {
            std::optional<unsigned> key = ParseKey(part);
            if (!key) return std::nullopt;
            combination.key = *key;
            return combination;
        }
        bool* modifier = EqualIgnoringCase(part, "Ctrl")    ? &combination.ctrl
                         : EqualIgnoringCase(part, "Alt")   ? &combination.alt
                         : EqualIgnoringCase(part, "Shift") ? &combination.shift
                                                            : nullptr;
        // An unknown word or a repeated modifier ("Ctrl+ctrl+A") is refused because it has no flag
        // or its flag is already set.
        if (!modifier || *modifier) return std::nullopt;
        *modifier = true;
        start = plus + 1;
    }
}

}  // namespace settings
