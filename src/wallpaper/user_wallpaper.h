// The user's own wallpaper, put back when the program ends: whether that restore is
// on, the wallpaper captured for it in this run, and the copy kept in the settings
// file until the restore has put it back, so that the run after a crash or a killed
// process still restores the user's wallpaper and never the program's conv.bmp.
#pragma once

#include <string>

#include "wallpaper/wallpaper.h"

namespace settings {
class SettingsUpdate;
}

namespace wallpaper {

// The section of the settings file that keeps the capture, and its three keys (the
// texts of CapturedWallpaper::ToTexts). A missing key is nothing kept. The same
// section keeps the per-monitor part beside them (CapturedWallpaper::MonitorTexts,
// captured_wallpaper.h: "Position", "Monitors", "Monitor<i>", "MonitorPath<i>");
// without those keys the kept copy has no monitors and no position.
inline constexpr const char* kKeptSection = "SavedWallpaper";
inline constexpr const char* kKeptPathKey = "Path";
inline constexpr const char* kKeptStyleKey = "Style";
inline constexpr const char* kKeptTileKey = "Tile";

class UserWallpaper {
public:
    // The capture kept in the program's settings.ini (settings::SettingsFilePath).
    UserWallpaper();
    // The capture kept in another settings file: its full path.
    explicit UserWallpaper(std::string settingsFile);

    // Whether the capture comes back at exit; off until switched on.
    bool RestoreOn() const { return restoreOn_; }
    // The capture of this run: nothing captured until restoring is first switched on.
    const CapturedWallpaper& Capture() const { return captured_; }

    // Switches restoring at exit on or off: the start-up when the settings file has
    // it on, and the settings window's Apply.
    // Switched on with nothing captured (restoring was off until now, or the desktop
    // settings could not be read when it was switched on), it captures now: the
    // wallpaper the desktop has (CaptureWallpaper), kept in the settings file as well
    // (the whole section written anew, per-monitor part included); when the desktop
    // shows the program's own conv.bmp (a run that ended without its restore: in the
    // desktop settings, or on every monitor where the system keeps one wallpaper per
    // monitor) or its settings cannot be read, the copy kept by an earlier run, with
    // its per-monitor part (dropped alone when malformed:
    // CapturedWallpaper::ReadMonitorTexts), and the file is left as it is.
    // Switched on again with the capture of this run, that one stays and is kept in
    // the file again (the Apply that switched it off dropped it there).
    // Switched off, the file is not touched: whoever switches it off drops the kept
    // copy in its own update (Forget).
    // Keeping is a safeguard: a file that cannot be written leaves the restore of
    // this run as it is, without a message.
    void SetRestore(bool on);

    // The exit's step, also at the end of the session: when restoring is on and a
    // wallpaper was captured, that wallpaper back on the desktop (RestoreWallpaper).
    // Returns whether it was put back: the kept copy has then done its work, and the
    // exit's save forgets it.
    bool Restore();

    // The kept copy leaves the settings file with the update: the exit's save after
    // a restore, and the settings window's Apply that switches restoring off (kept,
    // it would come back, stale, the day restoring is switched on again while the
    // desktop shows conv.bmp). Nothing kept is no failure.
    static void Forget(settings::SettingsUpdate& update);

private:
    void CaptureNow();
    void Keep() const;

    std::string settingsFile_;
    bool restoreOn_ = false;
    CapturedWallpaper captured_;
};

}  // namespace wallpaper
