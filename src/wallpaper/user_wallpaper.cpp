#include "wallpaper/user_wallpaper.h"

#include <array>
#include <utility>

#include "settings/ini_file.h"
#include "settings/settings_update.h"

namespace wallpaper {

UserWallpaper::UserWallpaper() : UserWallpaper(settings::SettingsFilePath()) {}

UserWallpaper::UserWallpaper(std::string settingsFile) : settingsFile_(std::move(settingsFile)) {}

void UserWallpaper::SetRestore(bool on) {
    const bool switchedOn = on && !restoreOn_;
    restoreOn_ = on;
    if (on && !captured_.Captured())
        CaptureNow();
    else if (switchedOn)
        Keep();
}

bool UserWallpaper::Restore() {
    if (!restoreOn_ || !captured_.Captured()) return false;
    RestoreWallpaper(captured_);
    return true;
}

void UserWallpaper::Forget(settings::SettingsUpdate& update) { update.DeleteSection(kKeptSection); }

// What the desktop shows is no wallpaper of the user's when it is the program's own
// conv.bmp: that is left over from a run that did not put the user's back, and the
// copy that run kept is the user's.
void UserWallpaper::CaptureNow() {
    CapturedWallpaper now = CaptureWallpaper();
    if (!now.Captured()) {
        const settings::IniFile ini(settingsFile_);
        captured_ = CapturedWallpaper::FromTexts(ini.ReadString(kKeptSection, kKeptPathKey),
                                                 ini.ReadString(kKeptSection, kKeptStyleKey),
                                                 ini.ReadString(kKeptSection, kKeptTileKey));
        if (captured_.Captured())
            captured_.ReadMonitorTexts([&ini](const std::string& key) { return ini.ReadString(kKeptSection, key); });
        return;
    }
    captured_ = std::move(now);
    Keep();
}

void UserWallpaper::Keep() const {
    try {
        const std::array<std::string, 3> texts = captured_.ToTexts();
        settings::SettingsUpdate update(settingsFile_);
        // A copy kept before may hold more monitors, or a position this one lacks.
        update.DeleteSection(kKeptSection);
        update.WriteString(kKeptSection, kKeptPathKey, texts[0]);
        update.WriteString(kKeptSection, kKeptStyleKey, texts[1]);
        update.WriteString(kKeptSection, kKeptTileKey, texts[2]);
        if (!texts[0].empty())
            for (const auto& [key, text] : captured_.MonitorTexts()) update.WriteString(kKeptSection, key, text);
        update.Commit();
    } catch (const settings::ProfileWriteError&) {}
}

}  // namespace wallpaper
