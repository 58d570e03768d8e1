// The desktop wallpaper: in desktop mode the chosen picture is converted to a BMP file
// and handed to the system as the wallpaper; the wallpaper in force at start-up can be
// noted and put back at exit.
#pragma once

#include <optional>
#include <string>

#include "graphics/bmp_file.h"
#include "wallpaper/captured_wallpaper.h"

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
//     cannot be created, into conv.bmp in the per-user folder (created when missing),
//     reading it as the window would (the formats and the screen depth of options,
//     graphics::ConvertToBmpFile).
//     Stretched, a picture wider or taller than the largest monitor (LargestMonitor)
//     is written reduced to at most that size with its pixels averaged (the system
//     stretches it to the screen all the same); at real size, or no larger than that,
//     it is written at full size. When the last conversion of this process made the
//     same file from the same picture (same path, size and last-write time) in the
//     same style and for the same monitors and screen depth, and that file is still
//     there untouched, nothing is converted or written;
//  3. hands that file to the system (SPI_SETDESKWALLPAPER with the profile update
//     flag alone; its result is not looked at), also when nothing was written.
// Returns the file handed to the system. A picture that cannot be read or converted
// raises the picture's error (base::FileOpenError, graphics::JpegError,
// graphics::InvalidPictureError); when neither file can be created,
// base::FileCreateError names the Windows-directory file. The wallpaper is then left
// as it was. Registry failures are silent.
std::string ApplyWallpaper(const std::string& picturePath, bool realSize, const graphics::PictureOptions& options);

// The most pixels any monitor shows across, and down (the two may come from different
// monitors); the primary screen's size when the monitors cannot be listed.
graphics::PixelSize LargestMonitor();

// True when the path names one of this program's own conversions: conv.bmp in the
// Windows directory or in the per-user folder, or either one's temporary name
// (conv.bmp.tmp). Full paths are compared without regard to case; a relative path
// counts from the current folder.
bool IsOwnWallpaperFile(const std::string& path);

// The user's wallpaper now: "Wallpaper" (REG_EXPAND_SZ expanded, read whole however
// long; an empty text as it is), "WallpaperStyle" and "TileWallpaper" as they are
// (texts; a REG_DWORD as its decimal). Nothing captured when the key or the path
// cannot be read (a missing "Wallpaper" value included), or when the path names the
// program's own conversion (IsOwnWallpaperFile): that is never the user's wallpaper.
// Where the system keeps a wallpaper per monitor (ReadMonitorWallpapers), also each
// monitor's wallpaper in the system's order, a monitor showing the program's own
// conversion left out, and the position; when the system lists monitors and every
// one it answers for shows the program's own conversion, nothing is captured at all,
// as for the path. Elsewhere no monitors and no position.
CapturedWallpaper CaptureWallpaper();

// Puts a captured wallpaper back: the style and tile values exactly as they were
// (written as REG_SZ, or deleted when they did not exist), then the path to the
// system (SPI_SETDESKWALLPAPER with the profile update flag); an empty path takes
// the picture off the desktop, as it was; after that, when a position or monitors
// were noted, the position and each monitor's wallpaper (WriteMonitorWallpapers: a
// monitor no longer there is passed over). When nothing was captured nothing at all
// is done. Registry failures are silent.
void RestoreWallpaper(const CapturedWallpaper& saved);

// Where the wallpaper goes first: the Windows directory followed by "\conv.bmp".
std::string SystemWallpaperFile();
// Where it goes when that cannot be created: the local application data folder
// followed by "\Zorvane\conv.bmp"; empty when the system names no such folder.
std::string UserWallpaperFile();

}  // namespace wallpaper
