// The options the settings window edits, kept in the [Image] section of settings.ini:
// the picture view's three options, stay on top, the interval and the three wallpaper
// options. Every value is a number ("1" or "0" for a flag, decimal text for the
// interval); a value that is missing or not a number raises the conversion error, and
// a reading stops at the first such, with every value before it read.
#pragma once

#include <optional>

#include "settings/conversion.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"

namespace settings {

// The values in the order they are read: the previewed ones first (the picture view's
// three options, stay on top, the interval), then the wallpaper's.
enum class ImageValue {
    kProportional,
    kCenter,
    kIncrementalDisplay,
    kStayOnTop,
    kInterval,
    kDesktop,
    kRestore,
    kRealSize
};

// A set of the values.
class ImageValues {
public:
    static ImageValues All();
    bool Has(ImageValue value) const { return (bits_ & Bit(value)) != 0; }
    void Add(ImageValue value) { bits_ |= Bit(value); }
    bool operator==(const ImageValues&) const = default;

private:
    static unsigned Bit(ImageValue value) { return 1u << static_cast<unsigned>(value); }
    unsigned bits_ = 0;
};

struct ImageOptions {
    bool proportional = false;        // the picture keeps its proportions when scaled
    bool center = false;              // the picture is centred in the view
    bool incrementalDisplay = false;  // a large picture is drawn piece by piece as it loads
    bool stayOnTop = false;           // the main window stays above the others
    int interval = 4;                 // seconds between two changes
    bool desktop = false;             // each picture becomes the desktop wallpaper
    bool restore = true;              // the wallpaper of start-up comes back at exit
    bool realSize = false;            // the wallpaper at its real size, not stretched
    bool operator==(const ImageOptions&) const = default;
};

// The designed options: the settings window's states at creation, which stand in for
// the stored ones while there is no settings file and which the exit of such a run
// stores. (The main window's own fields start with restoring off: a run that finds
// no file captures nothing.)
inline constexpr ImageOptions kDesignedImageOptions{};

// Who reads the options. Each reads in the order of ImageValue and turns a stored
// number into a flag by one of two rules: on when it is not 0, or on only when it is 1.
enum class ImageOptionsReader {
    // The main window's start-up load: every value; proportional, centre, incremental
    // display and desktop on when not 0; stay on top, restore and real size when 1.
    kStartUp,
    // The settings window's close, putting the previews back: the five previewed
    // values only, by the start-up load's rules.
    kClose,
    // The settings window's show: every value, each flag on when 1, and between the
    // interval and desktop the autostart flag ([autorun] on), on when 1 and off also
    // when missing or empty (a user who never touched the box has none).
    kShow,
};

// What a reading got from the file.
struct StoredImageOptions {
    // Without a settings file: every value designed, the autostart flag off, as the
    // show takes them.
    static StoredImageOptions Designed();

    // The values read; those not read (after the stop, or not read by this reader)
    // as designed.
    ImageOptions options = kDesignedImageOptions;
    ImageValues got;
    // The autostart flag, once the show's reading has got it.
    std::optional<bool> autostart;
    // The conversion error of the value that stopped the reading; none when every
    // value of the reader was read.
    std::optional<ConversionError> stop;

    bool Got(ImageValue value) const { return got.Has(value); }
    // Throws the error that stopped the reading; nothing when there is none.
    void ThrowIfStopped() const;
};

// Reads the reader's values, one profile read each, in order; a value that is missing
// or does not convert ends the reading there. The caller applies the values got, in
// the same order, and then throws the stop (ThrowIfStopped): a read changes nothing,
// and applying a value changes no key read after it (the autostart box's handler
// writes only its own flag), so this is the same as applying each value as soon as
// it is read.
StoredImageOptions ReadImageOptions(const IniFile& ini, ImageOptionsReader reader);

// The settings window's Apply: the values in `which`, in this order: the seven flags
// ("1" or "0") proportional, centre, incremental display, stay on top, desktop,
// restore, real size, then the interval in decimal.
void WriteImageOptions(SettingsUpdate& update, const ImageOptions& options, ImageValues which = ImageValues::All());

// Each value the file lacks (a key missing or empty), in reading order; a value the
// file holds stays as it is, a number or not.
void WriteImageOptionsWhereMissing(const IniFile& ini, SettingsUpdate& update, const ImageOptions& options);

}  // namespace settings
