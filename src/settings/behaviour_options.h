// The options beyond the designed ones, and what they keep between runs, in a
// section of settings.ini of their own. Each option is off while its key is missing
// or holds anything but "1"; a key that is not a number is no error and shows no box.
// A hotkey combination that is missing or not one is the default, without a box too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/ini_file.h"
#include "settings/key_combination.h"
#include "settings/settings_update.h"

namespace settings {

inline constexpr const char* kExtrasSection = "Extras";
inline constexpr const char* kNoRepeatsKey = "NoRepeats";
inline constexpr const char* kHotkeysKey = "Hotkeys";
inline constexpr const char* kWatchFolderKey = "WatchFolder";
inline constexpr const char* kStayOutOfTheWayKey = "StayOutOfTheWay";
// Every picture format the system can decode, besides JPEG and BMP.
inline constexpr const char* kAllFormatsKey = "AllFormats";
// Pictures reduced by averaging, and JPEGs decoded at a reduced scale.
inline constexpr const char* kSmoothingKey = "Smoothing";
// How a wallpaper fills its monitor: "1" covers it, "2" fits into it; anything else
// (a missing key too) stretches it, as without the option.
inline constexpr const char* kWallpaperFitKey = "WallpaperFit";
// A picture of its own on each monitor.
inline constexpr const char* kPicturePerMonitorKey = "PicturePerMonitor";
// The round of a slideshow without repeats, kept at exit: the folder and the count it
// was shuffled for, the clock second that seeded the shuffle, how many it has shown.
inline constexpr const char* kRoundFolderKey = "RoundFolder";
inline constexpr const char* kRoundCountKey = "RoundCount";
inline constexpr const char* kRoundSeedKey = "RoundSeed";
inline constexpr const char* kRoundPositionKey = "RoundPosition";
// The list the kept round was shuffled for, as a fingerprint of its paths in their
// order (16 hexadecimal digits): the round goes on only for that same list. A kept
// round without it (written before it was kept) is not resumed.
inline constexpr const char* kRoundListKey = "RoundList";

// The hotkeys' combinations, one key for each command. A missing key, or one whose
// text is no combination, is the command's default; "None" is no combination at all.
inline constexpr const char* kHotkeyNextKey = "HotkeyNext";
inline constexpr const char* kHotkeyPreviousKey = "HotkeyPrevious";
inline constexpr const char* kHotkeyPauseKey = "HotkeyPause";

// The virtual-key codes of the default combinations (VK_RIGHT, VK_LEFT, VK_PAUSE).
inline constexpr unsigned kRightArrowKey = 0x27;
inline constexpr unsigned kLeftArrowKey = 0x25;
inline constexpr unsigned kPauseKey = 0x13;

// The combination of each command: Ctrl+Alt+Right, Ctrl+Alt+Left and Ctrl+Alt+Pause
// unless the user chose others.
struct HotkeyCombinations {
    KeyCombination next{kRightArrowKey, true, true, false};
    KeyCombination previous{kLeftArrowKey, true, true, false};
    KeyCombination pause{kPauseKey, true, true, false};
    bool operator==(const HotkeyCombinations&) const = default;
};

// "Обои:": the picture stretched to its monitor ("Растянуть"), covering it with what
// overflows cut ("Заполнить"), or whole within it with black around ("Вписать").
enum class WallpaperFit { Stretch = 0, Fill = 1, Fit = 2 };

struct BehaviourOptions {
    bool noRepeats = false;
    bool hotkeys = false;          // the hotkeys, with the combinations below
    bool watchFolder = false;      // the list follows the folder's changes
    bool stayOutOfTheWay = false;  // no timed change while the user must not be disturbed
    bool allFormats = false;
    bool smoothing = false;
    HotkeyCombinations hotkeyCombinations;
    WallpaperFit wallpaperFit = WallpaperFit::Stretch;
    bool picturePerMonitor = false;
    bool operator==(const BehaviourOptions&) const = default;
};

BehaviourOptions ReadBehaviourOptions(const IniFile& ini);
// Every option's key, "1" or "0", and the three combinations.
void WriteBehaviourOptions(SettingsUpdate& update, const BehaviourOptions& options);

// The three combinations alone (ReadBehaviourOptions and WriteBehaviourOptions take them too).
void ReadHotkeyCombinations(const IniFile& ini, HotkeyCombinations& combinations);
void WriteHotkeyCombinations(SettingsUpdate& update, const HotkeyCombinations& combinations);

struct StoredRound {
    std::string folder;
    int count = 0;
    std::uint32_t seed = 0;
    int position = 0;
    // None when the key is missing or is not 16 hexadecimal digits.
    std::optional<std::uint64_t> list;
};

// The kept round; none when a key is missing or a number does not convert (the list's
// fingerprint aside: see StoredRound::list).
std::optional<StoredRound> ReadRound(const IniFile& ini);
// Writes every key of the round; without a list, its key goes.
void WriteRound(SettingsUpdate& update, const StoredRound& round);
// Removes every key of the kept round.
void ForgetRound(SettingsUpdate& update);

}  // namespace settings
