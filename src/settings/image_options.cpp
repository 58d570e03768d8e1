/*
 * Reads and writes the [Image] options through two tables of flag keys, the previewed ones and the
 * wallpaper ones. The same tables drive reading, writing and filling in missing keys.
 * ReadImageOptions runs each value's read inside a wrapper that catches ConversionError, records
 * it as the stop and ends the reading. Everything read before the failure stays in the result,
 * with its bit set in `got`. The reader decides both the flag rule and how far the reading goes:
 * the close stops after the interval, and only the show reads the autorun flag.
 */
#include "settings/image_options.h"

#include <string>

namespace settings {
namespace {

// The two rules a stored number is a flag by.
enum class FlagRule { kOnWhenNotZero, kOnWhenOne };

// One flag's entry: the bit of ImageValues it fills, its key, a pointer to the ImageOptions member
// it sets, and its rule.
struct FlagKey {
    ImageValue value;
    const char* key;
    bool ImageOptions::*flag;
    FlagRule startUpRule;  // the start-up load's and the close's; the show's is on when 1
};

// The flags in reading order, the interval between stay on top and desktop.
constexpr FlagKey kPreviewedFlags[] = {
    {ImageValue::kProportional, kProportionalKey, &ImageOptions::proportional, FlagRule::kOnWhenNotZero},
    {ImageValue::kCenter, kCenterKey, &ImageOptions::center, FlagRule::kOnWhenNotZero},
    {ImageValue::kIncrementalDisplay, kIncrementalDisplayKey, &ImageOptions::incrementalDisplay,
     FlagRule::kOnWhenNotZero},
    {ImageValue::kStayOnTop, kStayOnTopKey, &ImageOptions::stayOnTop, FlagRule::kOnWhenOne},
};
// The wallpaper flags are read after the interval, and for the show after autostart too.
// kStrechKey fills realSize.
constexpr FlagKey kWallpaperFlags[] = {
    {ImageValue::kDesktop, kDesktopKey, &ImageOptions::desktop, FlagRule::kOnWhenNotZero},
    {ImageValue::kRestore, kRestoreKey, &ImageOptions::restore, FlagRule::kOnWhenOne},
    {ImageValue::kRealSize, kStrechKey, &ImageOptions::realSize, FlagRule::kOnWhenOne},
};

bool ReadFlag(const IniFile& ini, const FlagKey& flag, ImageOptionsReader reader) {
    // The show overrides the table's rule. A stored "2" for proportional is on at start-up (not 0)
    // but off in the settings window (not 1).
    const FlagRule rule = reader == ImageOptionsReader::kShow ? FlagRule::kOnWhenOne : flag.startUpRule;
    return rule == FlagRule::kOnWhenOne ? ini.ReadOnWhenOne(kImageSection, flag.key)
                                        : ini.ReadOnWhenNotZero(kImageSection, flag.key);
}

// A key counts as missing when its text is empty, whether the key is absent or holds nothing.
bool Missing(const IniFile& ini, const char* key) { return ini.ReadString(kImageSection, key).empty(); }

}  // namespace

ImageValues ImageValues::All() {
    ImageValues all;
    for (ImageValue value :
         {ImageValue::kProportional, ImageValue::kCenter, ImageValue::kIncrementalDisplay, ImageValue::kStayOnTop,
          ImageValue::kInterval, ImageValue::kDesktop, ImageValue::kRestore, ImageValue::kRealSize})
        all.Add(value);
    return all;
}

StoredImageOptions StoredImageOptions::Designed() {
    StoredImageOptions designed;
    // Every value is marked as got, so callers apply the whole designed set as if it had been
    // read. Autostart gets a value (false) rather than none.
    designed.got = ImageValues::All();
    designed.autostart = false;
    return designed;
}

void StoredImageOptions::ThrowIfStopped() const {
    if (stop) throw *stop;
}

StoredImageOptions ReadImageOptions(const IniFile& ini, ImageOptionsReader reader) {
    StoredImageOptions stored;
    // Runs one read; a value that does not convert becomes the stop, and false ends
    // the reading.
    auto take = [&stored](const auto& read) {
        try {
            read();
            return true;
        } catch (const ConversionError& error) {
            stored.stop = error;
            return false;
        }
    };
    auto flag = [&](const FlagKey& f) {
        return take([&] {
            // The read runs before the assignment and the Add, so a throwing read sets neither the
            // member nor its bit.
            stored.options.*f.flag = ReadFlag(ini, f, reader);
            stored.got.Add(f.value);
        });
    };
    auto interval = [&] {
        return take([&] {
            stored.options.interval = ini.ReadInteger(kImageSection, kIntervalKey);
            stored.got.Add(ImageValue::kInterval);
        });
    };
    auto autostart = [&] {
        return take([&] {
            const std::string text = ini.ReadString(kAutorunSection, kAutorunOnKey);
            // An absent or empty autorun key is off without calling StrToInt. Any other text must
            // convert, so "yes" stops the reading.
            stored.autostart = !text.empty() && StrToInt(text) == 1;
        });
    };

    for (const FlagKey& f : kPreviewedFlags)
        if (!flag(f)) return stored;
    // The close returns here, so desktop, restore and real size keep their designed values and
    // stay out of `got`.
    if (!interval() || reader == ImageOptionsReader::kClose) return stored;
    // Only the show reads autostart. Its failure also ends the reading before the wallpaper flags.
    if (reader == ImageOptionsReader::kShow && !autostart()) return stored;
    for (const FlagKey& f : kWallpaperFlags)
        if (!flag(f)) return stored;
    return stored;
}

void WriteImageOptions(SettingsUpdate& update, const ImageOptions& options, ImageValues which) {
    for (const FlagKey& flag : kPreviewedFlags)
        if (which.Has(flag.value)) update.WriteBool(kImageSection, flag.key, options.*flag.flag);
    for (const FlagKey& flag : kWallpaperFlags)
        if (which.Has(flag.value)) update.WriteBool(kImageSection, flag.key, options.*flag.flag);
    if (which.Has(ImageValue::kInterval)) update.WriteInteger(kImageSection, kIntervalKey, options.interval);
}

void WriteImageOptionsWhereMissing(const IniFile& ini, SettingsUpdate& update, const ImageOptions& options) {
    for (const FlagKey& flag : kPreviewedFlags)
        if (Missing(ini, flag.key)) update.WriteBool(kImageSection, flag.key, options.*flag.flag);
    // Unlike WriteImageOptions, this follows the reading order, with the interval between the two
    // tables. A key that holds a non-numeric value is left untouched.
    if (Missing(ini, kIntervalKey)) update.WriteInteger(kImageSection, kIntervalKey, options.interval);
    for (const FlagKey& flag : kWallpaperFlags)
        if (Missing(ini, flag.key)) update.WriteBool(kImageSection, flag.key, options.*flag.flag);
}

}  // namespace settings
