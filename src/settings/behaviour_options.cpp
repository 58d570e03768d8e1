#include "settings/behaviour_options.h"

#include "settings/conversion.h"

#include <cctype>
#include <cstddef>

namespace settings {
namespace {

std::optional<int> ReadNumber(const IniFile& ini, const char* key) {
    try {
        return StrToInt(ini.ReadString(kExtrasSection, key));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

std::optional<std::uint64_t> ReadFingerprint(const IniFile& ini, const char* key) {
    const std::string text = ini.ReadString(kExtrasSection, key);
    if (text.size() != 16) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::string FingerprintText(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return text;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool EqualIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

bool IsLetterOrDigit(unsigned key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

// Shift, Ctrl, Alt, the Windows keys and their left and right forms.
bool IsModifierKey(unsigned key) {
    return (key >= 0x10 && key <= 0x12) || key == 0x5B || key == 0x5C || (key >= 0xA0 && key <= 0xA5);
}

// A letter or a digit as itself, else decimal digits without sign or leading blanks.
std::optional<unsigned> ParseKey(const std::string& text) {
    if (text.size() == 1) {
        const unsigned c = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(text[0])));
        if (IsLetterOrDigit(c)) return c;
    }
    if (text.empty() || text.size() > 3) return std::nullopt;
    unsigned key = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        key = key * 10 + static_cast<unsigned>(c - '0');
    }
    if (key < 1 || key > 254 || IsModifierKey(key)) return std::nullopt;
    return key;
}

KeyCombination ReadCombination(const IniFile& ini, const char* key, const KeyCombination& byDefault) {
    return ParseCombination(ini.ReadString(kExtrasSection, key)).value_or(byDefault);
}

}  // namespace

std::string CombinationText(const KeyCombination& combination) {
    if (combination.key == 0) return "None";
    std::string text;
    if (combination.ctrl) text += "Ctrl+";
    if (combination.alt) text += "Alt+";
    if (combination.shift) text += "Shift+";
    if (IsLetterOrDigit(combination.key))
        text += static_cast<char>(combination.key);
    else
        text += std::to_string(combination.key);
    return text;
}

std::optional<KeyCombination> ParseCombination(const std::string& text) {
    const std::string whole = Trimmed(text);
    if (EqualIgnoringCase(whole, "None")) return KeyCombination{};
    KeyCombination combination;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = whole.find('+', start);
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
        if (!modifier || *modifier) return std::nullopt;
        *modifier = true;
        start = plus + 1;
    }
}

BehaviourOptions ReadBehaviourOptions(const IniFile& ini) {
    BehaviourOptions options;
    options.noRepeats = ini.ReadOnWhenTextIsOne(kExtrasSection, kNoRepeatsKey);
    options.hotkeys = ini.ReadOnWhenTextIsOne(kExtrasSection, kHotkeysKey);
    options.watchFolder = ini.ReadOnWhenTextIsOne(kExtrasSection, kWatchFolderKey);
    options.stayOutOfTheWay = ini.ReadOnWhenTextIsOne(kExtrasSection, kStayOutOfTheWayKey);
    options.allFormats = ini.ReadOnWhenTextIsOne(kExtrasSection, kAllFormatsKey);
    options.smoothing = ini.ReadOnWhenTextIsOne(kExtrasSection, kSmoothingKey);
    ReadHotkeyCombinations(ini, options.hotkeyCombinations);
    return options;
}

void WriteBehaviourOptions(SettingsUpdate& update, const BehaviourOptions& options) {
    update.WriteBool(kExtrasSection, kNoRepeatsKey, options.noRepeats);
    update.WriteBool(kExtrasSection, kHotkeysKey, options.hotkeys);
    update.WriteBool(kExtrasSection, kWatchFolderKey, options.watchFolder);
    update.WriteBool(kExtrasSection, kStayOutOfTheWayKey, options.stayOutOfTheWay);
    update.WriteBool(kExtrasSection, kAllFormatsKey, options.allFormats);
    update.WriteBool(kExtrasSection, kSmoothingKey, options.smoothing);
    WriteHotkeyCombinations(update, options.hotkeyCombinations);
}

// ---- the hotkeys' combinations ----

void ReadHotkeyCombinations(const IniFile& ini, HotkeyCombinations& combinations) {
    const HotkeyCombinations defaults;
    combinations.next = ReadCombination(ini, kHotkeyNextKey, defaults.next);
    combinations.previous = ReadCombination(ini, kHotkeyPreviousKey, defaults.previous);
    combinations.pause = ReadCombination(ini, kHotkeyPauseKey, defaults.pause);
}

void WriteHotkeyCombinations(SettingsUpdate& update, const HotkeyCombinations& combinations) {
    update.WriteString(kExtrasSection, kHotkeyNextKey, CombinationText(combinations.next));
    update.WriteString(kExtrasSection, kHotkeyPreviousKey, CombinationText(combinations.previous));
    update.WriteString(kExtrasSection, kHotkeyPauseKey, CombinationText(combinations.pause));
}

std::optional<StoredRound> ReadRound(const IniFile& ini) {
    std::optional<int> count = ReadNumber(ini, kRoundCountKey);
    std::optional<int> seed = ReadNumber(ini, kRoundSeedKey);
    std::optional<int> position = ReadNumber(ini, kRoundPositionKey);
    if (!count || !seed || !position) return std::nullopt;
    return StoredRound{ini.ReadString(kExtrasSection, kRoundFolderKey), *count, static_cast<std::uint32_t>(*seed),
                       *position, ReadFingerprint(ini, kRoundListKey)};
}

// The seed is written as the signed number StrToInt reads back to the same bits.
void WriteRound(SettingsUpdate& update, const StoredRound& round) {
    update.WriteString(kExtrasSection, kRoundFolderKey, round.folder);
    update.WriteInteger(kExtrasSection, kRoundCountKey, round.count);
    update.WriteInteger(kExtrasSection, kRoundSeedKey, static_cast<int>(round.seed));
    update.WriteInteger(kExtrasSection, kRoundPositionKey, round.position);
    if (round.list)
        update.WriteString(kExtrasSection, kRoundListKey, FingerprintText(*round.list));
    else
        update.DeleteKey(kExtrasSection, kRoundListKey);
}

void ForgetRound(SettingsUpdate& update) {
    for (const char* key : {kRoundFolderKey, kRoundCountKey, kRoundSeedKey, kRoundPositionKey, kRoundListKey})
        update.DeleteKey(kExtrasSection, key);
}

}  // namespace settings
