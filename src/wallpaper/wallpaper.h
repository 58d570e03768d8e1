// The desktop wallpaper: in desktop mode the chosen picture is converted to a BMP file
// and handed to the system as the wallpaper; the wallpaper in force at start-up can be
// noted and put back at exit.
#pragma once

#include <string>

namespace wallpaper {

// The per-user desktop settings under HKEY_CURRENT_USER and the values read or
// written there, spelled as the system spells them.
inline constexpr const char* kDesktopKey = "Control Panel\\desktop";
inline constexpr const char* kStyleValue = "WallpaperStyle";
inline constexpr const char* kTileValue = "TileWallpaper";
inline constexpr const char* kWallpaperValue = "Wallpaper";

// The name of the converted picture, in the Windows directory or the per-user folder.
inline constexpr const char* kFileName = "conv.bmp";
// The per-user folder, below the local application data folder.
inline constexpr const char* kUserFolderName = "Zorvane";

// Makes the picture the desktop wallpaper:
//  1. writes the style value: "0" (real size) or "2" (stretched), two bytes each,
//     whatever happens afterwards; "TileWallpaper" is left alone;
//  2. converts the picture into conv.bmp in the Windows directory, or, when that file
//     cannot be created, into conv.bmp in the per-user folder (created when missing);
//  3. hands that file to the system (SPI_SETDESKWALLPAPER with the profile update
//     flag alone; its result is not looked at).
// Returns the file handed to the system. A picture that cannot be read or converted
// raises the picture's error (base::FileOpenError, graphics::JpegError,
// graphics::InvalidPictureError); when neither file can be created,
// base::FileCreateError names the Windows-directory file. The wallpaper is then left
// as it was. Registry failures are silent.
std::string ApplyWallpaper(const std::string& picturePath, bool realSize);

// The wallpaper file the desktop settings name now ("Wallpaper", read whole however
// long); empty when the key or the value cannot be read.
std::string CaptureWallpaper();

// Puts a captured wallpaper back: style "2", tile "0", then the path to the system.
// An empty path means nothing was captured: then nothing at all is done, since the
// system would take an empty path as "no wallpaper". Registry failures are silent.
void RestoreWallpaper(const std::string& savedPath);

// The Windows directory as the system reports it, however long; empty when the
// system reports none.
std::string WindowsDirectory();
// Where the wallpaper goes first: the Windows directory followed by "\conv.bmp".
std::string SystemWallpaperFile();
// Where it goes when that cannot be created: the local application data folder
// followed by "\Zorvane\conv.bmp"; empty when the system names no such folder.
std::string UserWallpaperFile();

}  // namespace wallpaper
