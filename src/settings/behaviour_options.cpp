/*
 * Maps the Extras section of settings.ini to BehaviourOptions, the hotkey combinations and the
 * kept slideshow round, and back again. Reading goes through IniFile and the helpers above, which
 * turn unreadable text into nothing or a default rather than an error. Writing goes through a
 * SettingsUpdate, in forms the readers take back: the wallpaper fit as its enum number and the
 * fingerprint as 16 upper-case hexadecimal digits.
 */
#include "settings/behaviour_options.h"

#include "settings/conversion.h"

#include <cstddef>

namespace settings {
namespace {

std::optional<int> ReadNumber(const IniFile& ini, const char* key) {
    // Text that StrToInt rejects gives no number instead of an error, so one bad key only drops
    // the round that needs it.
    try {
        return StrToInt(ini.ReadString(kExtrasSection, key));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

std::optional<std::uint64_t> ReadFingerprint(const IniFile& ini, const char* key) {
    const std::string text = ini.ReadString(kExtrasSection, key);
    // Exactly 16 digits of either case fill the 64 bits with no room to overflow:
    // "00000000000000ff" reads as 255. A shorter text, or any other character, gives none.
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
    // Digits are filled from the right, four bits at a time, so the text is always 16 upper-case
    // digits with leading zeros. 255 gives "00000000000000FF", which ReadFingerprint reads back.
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return text;
}

KeyCombination ReadCombination(const IniFile& ini, const char* key, const KeyCombination& byDefault) {
    return ParseCombination(ini.ReadString(kExtrasSection, key)).value_or(byDefault);
}

}  // namespace

BehaviourOptions ReadBehaviourOptions(const IniFile& ini) {
    BehaviourOptions options;
    options.noRepeats = ini.ReadOnWhenTextIsOne(kExtrasSection, kNoRepeatsKey);
    options.hotkeys = ini.ReadOnWhenTextIsOne(kExtrasSection, kHotkeysKey);
    options.watchFolder = ini.ReadOnWhenTextIsOne(kExtrasSection, kWatchFolderKey);
    options.stayOutOfTheWay = ini.ReadOnWhenTextIsOne(kExtrasSection, kStayOutOfTheWayKey);
    options.allFormats = ini.ReadOnWhenTextIsOne(kExtrasSection, kAllFormatsKey);
    options.smoothing = ini.ReadOnWhenTextIsOne(kExtrasSection, kSmoothingKey);
    options.picturePerMonitor = ini.ReadOnWhenTextIsOne(kExtrasSection, kPicturePerMonitorKey);
    const std::string fit = ini.ReadString(kExtrasSection, kWallpaperFitKey);
    // This matches the enum numbers that WriteBehaviourOptions writes, so 1 and 2 read back as
    // Fill and Fit. Any other text, 0 included, reads as Stretch.
    options.wallpaperFit = fit == "1" ? WallpaperFit::Fill : fit == "2" ? WallpaperFit::Fit : WallpaperFit::Stretch;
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
    update.WriteInteger(kExtrasSection, kWallpaperFitKey, static_cast<int>(options.wallpaperFit));
    update.WriteBool(kExtrasSection, kPicturePerMonitorKey, options.picturePerMonitor);
    WriteHotkeyCombinations(update, options.hotkeyCombinations);
}

// ---- the hotkeys' combinations ----

void ReadHotkeyCombinations(const IniFile& ini, HotkeyCombinations& combinations) {
    // A freshly built HotkeyCombinations supplies each command's default for a key that is missing
    // or does not parse.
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
    // All three numbers must convert. The folder is taken as it is, and the fingerprint may be
    // absent without dropping the round.
    if (!count || !seed || !position) return std::nullopt;
    // The seed goes back to its unsigned bits: a seed of 3000000000 is written as -1294967296 and
    // cast back to 3000000000 here.
    return StoredRound{ini.ReadString(kExtrasSection, kRoundFolderKey), *count, static_cast<std::uint32_t>(*seed),
                       *position, ReadFingerprint(ini, kRoundListKey)};
}

// The seed is written as the signed number StrToInt reads back to the same bits.
void WriteRound(SettingsUpdate& update, const StoredRound& round) {
    update.WriteString(kExtrasSection, kRoundFolderKey, round.folder);
    update.WriteInteger(kExtrasSection, kRoundCountKey, round.count);
    update.WriteInteger(kExtrasSection, kRoundSeedKey, static_cast<int>(round.seed));
    update.WriteInteger(kExtrasSection, kRoundPositionKey, round.position);
    // Deleting the key when there is no fingerprint keeps an older fingerprint from being read
    // back with this round.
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
