/*
 * Reads and writes the [Extras] options and the stored round. The six on/off options are read by
 * the text-is-"1" rule, so a missing or odd value reads as off and never throws, and they are
 * written back as "1" or "0". A round is a folder text plus three numbers. If any of the three
 * numbers fails to convert, no round is returned at all.
 */
#include "settings/extra_options.h"

#include "settings/conversion.h"

namespace settings {
namespace {

// Turns a key's text into a number and maps the conversion error to no value. A missing or empty
// key raises that error too. This lets ReadRound test all three numbers together.
std::optional<int> ReadNumber(const IniFile& ini, const char* key) {
    try {
        return StrToInt(ini.ReadString(kExtrasSection, key));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

}  // namespace

ExtraOptions ReadExtraOptions(const IniFile& ini) {
    ExtraOptions options;
    options.noRepeats = ini.ReadOnWhenTextIsOne(kExtrasSection, kNoRepeatsKey);
    options.hotkeys = ini.ReadOnWhenTextIsOne(kExtrasSection, kHotkeysKey);
    options.watchFolder = ini.ReadOnWhenTextIsOne(kExtrasSection, kWatchFolderKey);
    options.stayOutOfTheWay = ini.ReadOnWhenTextIsOne(kExtrasSection, kStayOutOfTheWayKey);
    options.allFormats = ini.ReadOnWhenTextIsOne(kExtrasSection, kAllFormatsKey);
    options.smoothing = ini.ReadOnWhenTextIsOne(kExtrasSection, kSmoothingKey);
    return options;
}

void WriteExtraOptions(SettingsUpdate& update, const ExtraOptions& options) {
    update.WriteBool(kExtrasSection, kNoRepeatsKey, options.noRepeats);
    update.WriteBool(kExtrasSection, kHotkeysKey, options.hotkeys);
    update.WriteBool(kExtrasSection, kWatchFolderKey, options.watchFolder);
    update.WriteBool(kExtrasSection, kStayOutOfTheWayKey, options.stayOutOfTheWay);
    update.WriteBool(kExtrasSection, kAllFormatsKey, options.allFormats);
    update.WriteBool(kExtrasSection, kSmoothingKey, options.smoothing);
}

std::optional<StoredRound> ReadRound(const IniFile& ini) {
    std::optional<int> count = ReadNumber(ini, kRoundCountKey);
    std::optional<int> seed = ReadNumber(ini, kRoundSeedKey);
    std::optional<int> position = ReadNumber(ini, kRoundPositionKey);
    // One bad number drops the whole round rather than giving a partial one. The folder is read as
    // plain text and may be empty.
    if (!count || !seed || !position) return std::nullopt;
    // The seed's int is reinterpreted as unsigned: a stored "-1" gives seed 0xFFFFFFFF, which
    // WriteRound writes back as -1.
    return StoredRound{ini.ReadString(kExtrasSection, kRoundFolderKey), *count, static_cast<std::uint32_t>(*seed),
                       *position};
}

// The seed is written as the signed number StrToInt reads back to the same bits.
void WriteRound(SettingsUpdate& update, const StoredRound& round) {
    update.WriteString(kExtrasSection, kRoundFolderKey, round.folder);
    update.WriteInteger(kExtrasSection, kRoundCountKey, round.count);
    update.WriteInteger(kExtrasSection, kRoundSeedKey, static_cast<int>(round.seed));
    update.WriteInteger(kExtrasSection, kRoundPositionKey, round.position);
}

}  // namespace settings
