// The settings file settings.ini next to the executable, read key by key through the
// system's private-profile functions and written in whole updates (SettingsUpdate,
// settings_update.h). Texts are UTF-8; the file itself is Windows-1251 while every
// value fits that code page, UTF-16 with a byte-order mark once one does not (see
// settings_update.h), and is read the same in either form.
#pragma once

#include <string>

#include "base/exception.h"

namespace settings {

// Every section and key of the settings file.
inline constexpr const char* kFolderSection = "Путь";
inline constexpr const char* kFolderKey = "путь";

inline constexpr const char* kWindowPositionSection = "WindowPosition";
inline constexpr const char* kLeftKey = "Left";
inline constexpr const char* kTopKey = "Top";

inline constexpr const char* kWindowSizeSection = "WindowSize";
inline constexpr const char* kHeightKey = "Height";
inline constexpr const char* kWidthKey = "Width";

inline constexpr const char* kImageSection = "Image";
inline constexpr const char* kProportionalKey = "Proportional";
inline constexpr const char* kCenterKey = "Center";
inline constexpr const char* kIncrementalDisplayKey = "IncrementalDisplay";
inline constexpr const char* kStayOnTopKey = "StayOnTop";
inline constexpr const char* kIntervalKey = "Interval";
inline constexpr const char* kDesktopKey = "desktop";
inline constexpr const char* kRestoreKey = "restore";
inline constexpr const char* kStrechKey = "strech";  // sic: the key as the file has always spelled it

inline constexpr const char* kAutorunSection = "autorun";
inline constexpr const char* kAutorunOnKey = "on";

// [SavedWallpaper], the user's wallpaper kept for the restore at exit, is the
// wallpaper room's: wallpaper::UserWallpaper (wallpaper/user_wallpaper.h) reads,
// writes and forgets it.

// The full path of settings.ini: the running executable's folder (its path up to and
// including the last backslash) followed by the file name. Composed anew at every call.
std::string SettingsFilePath();

// A write the system refused: "Unable to write to %s" with the file's full path.
class ProfileWriteError : public base::Error {
public:
    explicit ProfileWriteError(const std::string& path);
};

// One access to a profile file. It holds nothing but the path: every read goes through
// the system's private-profile functions, which open and close the file inside each
// call. The destructor flushes the system's profile cache for the file.
// Section and key names match without regard to case, Cyrillic letters included.
class IniFile {
public:
    explicit IniFile(std::string path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& FileName() const { return path_; }

    // The stored text, at most 2047 characters; "" when the file, section or key is missing.
    std::string ReadString(const std::string& section, const std::string& key) const;
    // The stored text through StrToInt; throws ConversionError (also for a missing key).
    int ReadInteger(const std::string& section, const std::string& key) const;
    // The two rules a stored flag is read by, both through ReadInteger (ConversionError
    // for a value that is no number, a missing one included). On when the number is not
    // 0: the main window's start-up reading of its picture options and desktop mode. On
    // only when it is 1: every box of the settings window, and the main window's
    // restore, real size and stay on top.
    bool ReadOnWhenNotZero(const std::string& section, const std::string& key) const;
    bool ReadOnWhenOne(const std::string& section, const std::string& key) const;
    // The options beyond those read by a third rule, which never fails: on only when
    // the stored text is exactly "1"; missing, empty or anything else is off.
    bool ReadOnWhenTextIsOne(const std::string& section, const std::string& key) const;

    // Replaces the key's value in place, or appends the key (and its section) when
    // missing: an update of this one key (SettingsUpdate), so the file is never cut
    // short. Throws ProfileWriteError and leaves the file as it was on failure. A
    // handler that writes several keys collects them in one SettingsUpdate instead.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Decimal text.
    void WriteInteger(const std::string& section, const std::string& key, int value);
    // "1" when on, "0" when off.
    void WriteBool(const std::string& section, const std::string& key, bool value);

private:
    std::string path_;
};

// settings.ini (SettingsFilePath) to read and write: the one way the program opens it.
IniFile SettingsFile();

}  // namespace settings
