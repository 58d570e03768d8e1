// The desktop wallpaper: in desktop mode the chosen picture is converted to a BMP file
// and handed to the system as the wallpaper; the wallpaper in force at start-up can be
// noted and put back at exit.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/bmp_file.h"
#include "wallpaper/captured_wallpaper.h"
#include "wallpaper/monitor_layout.h"

namespace wallpaper {

// The per-user desktop settings under HKEY_CURRENT_USER and the values read or
// written there, spelled as the system spells them.
inline constexpr const char* kDesktopKey = "Control Panel\\desktop";
inline constexpr const char* kStyleValue = "WallpaperStyle";
inline constexpr const char* kTileValue = "TileWallpaper";
inline constexpr const char* kWallpaperValue = "Wallpaper";

// The name of the converted picture, in the Windows directory or the per-user folder.
inline constexpr const char* kFileName = "conv.bmp";
// The side file a change's conversion is made into ahead of its turn: the path of
// conv.bmp (in whichever of the two folders it goes to) followed by this.
inline constexpr const char* kAheadSuffix = ".next";
// The per-user folder, below the local application data folder.
inline constexpr const char* kUserFolderName = "Zorvane";

// Makes the picture the desktop wallpaper:
//  1. writes the style value: "0" (real size) or "2" (stretched), two bytes each,
//     whatever happens afterwards; "TileWallpaper" is left alone, unless a composed
//     change of this run set it to "1" (tiled from the primary monitor): then it
//     goes back to "0" with the style;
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

// Makes the pictures the desktop wallpaper as `look` says, for the monitors given (in
// ListMonitors' order; none: ListMonitors()). pictures holds one picture (the same on
// every monitor) or one per monitor (monitor i shows pictures[i % pictures.size()]).
//
// When the look does not compose (ComposesWallpaper), this is ApplyWallpaper(the
// first picture, look.realSize, options) above. Otherwise one 24-bit conv.bmp, in the
// same two places, written the same way (whole under the temporary name, then put in
// place), of the monitors' bounding box, each monitor's picture drawn in its rectangle
// (ComposeWallpaper), the rest black:
//  - several monitors, where the system spans (Windows 8 and later): the file's
//    top-left is the virtual screen's; "WallpaperStyle" "22", "TileWallpaper" "0";
//  - several monitors on Windows 7: the file laid out so that it tiles from the
//    primary monitor's top-left (a monitor at x shows the file's column x mod its
//    width, likewise down); "WallpaperStyle" "0", "TileWallpaper" "1";
//  - one monitor: a file of its size; "WallpaperStyle" "2" (it fits already);
//    "TileWallpaper" left alone, unless a change of this run set it to "1": then "0".
// The values are written once the file is in place, then the file is handed to the
// system (SPI_SETDESKWALLPAPER with the profile update flag alone): a change that
// fails leaves the desktop's values and wallpaper as they were. When the last change
// of this process made the file from the same pictures (same paths, sizes and
// last-write times), for the same monitors, look and screen depth, and the file is
// still there untouched, nothing is drawn or written; the values are written and the
// file handed to the system all the same.
//
// Returns the file handed to the system. Throws the first picture's error that
// cannot be read (as above; nothing is written then), base::FileCreateError naming
// the Windows-directory file when neither file can be created, and
// base::OutOfResourcesError when there is no memory for the composed picture.
std::string ApplyWallpaper(const std::vector<std::string>& pictures, const std::vector<MonitorArea>& monitors,
                           const WallpaperLook& look, const graphics::PictureOptions& options);

// A wallpaper converted ahead of its change (PrepareWallpaper): the side file and
// what it was made from and for, so that the change only puts it in place.
struct PreparedWallpaper {
    struct Source;
    std::string file;    // the side file: conv.bmp's path followed by kAheadSuffix
    std::string target;  // that conv.bmp
    std::shared_ptr<const Source> source;
};

// The change of ApplyWallpaper(pictures, monitors, look, options) made ahead, for any
// thread: the pictures (stamped first: path, size, last write) converted exactly as
// that change would convert them, into the side file beside the conv.bmp that change
// would write (the Windows directory's, or the per-user folder's when no file can be
// created there). Nothing else is touched: no registry value, no wallpaper, not what
// the last change made (the write-nothing rule stays the change's own). Throws what
// that change would throw, and graphics::DecodeCancelled once a
// graphics::ConversionCancelScope of the calling thread says so; no side file is left
// then.
PreparedWallpaper PrepareWallpaper(const std::vector<std::string>& pictures, const std::vector<MonitorArea>& monitors,
                                   const WallpaperLook& look, const graphics::PictureOptions& options);

// The change of ApplyWallpaper(pictures, monitors, look, options) with a wallpaper
// prepared ahead: when the side file was made from these pictures as they are now
// (their stamps) for what this change would make (the same look, real size, screen
// depth, monitors or largest monitor, file layout), and the last change's file is not
// to be kept as it is (the write-nothing rule), the side file takes conv.bmp's place
// in one step (base::ReplaceKeepingIdentity), and the values are written and the file
// handed to the system exactly as ApplyWallpaper does; returns the file handed over.
// Otherwise, or when the side file cannot be put in place, nothing is written, the
// side file is deleted and nothing is returned: the caller makes the change as
// always (ApplyWallpaper), which raises today's errors at the picture's turn.
std::optional<std::string> ApplyPreparedWallpaper(const PreparedWallpaper& prepared,
                                                  const std::vector<std::string>& pictures,
                                                  const std::vector<MonitorArea>& monitors, const WallpaperLook& look,
                                                  const graphics::PictureOptions& options);

// True when ApplyWallpaper(pictures, monitors, look, options) would write nothing now:
// the last change made its file from these pictures as they are, for the same
// monitors, look and depth, and that file is still there untouched. A few attribute
// queries, whatever the pictures' size: nothing to make ahead then.
bool WallpaperKept(const std::vector<std::string>& pictures, const std::vector<MonitorArea>& monitors,
                   const WallpaperLook& look, const graphics::PictureOptions& options);

// Deletes the side file of a prepared wallpaper that is not to be shown.
void DiscardPreparedWallpaper(const PreparedWallpaper& prepared);

// The side files of both folders (and their temporary names) deleted, whatever made
// them: the end of the read-ahead.
void DeleteAheadFiles();

// The monitors as the system lays them out now (GetMonitorInfo of each: its whole
// rectangle in virtual-screen coordinates, and whether it is the primary one), the
// primary first, then from left to right and top to bottom (SortMonitors). Never
// empty: the primary screen's size at 0,0 when the monitors cannot be listed.
std::vector<MonitorArea> ListMonitors();

// The size of the largest monitor by area (LargestByArea of ListMonitors: of two as
// large, the one listed first): one monitor's width and height.
graphics::PixelSize LargestMonitor();

// True when the path names one of this program's own conversions: conv.bmp in the
// Windows directory or in the per-user folder, either one's side file made ahead
// (conv.bmp.next, PrepareWallpaper), or the temporary name of either (conv.bmp.tmp,
// conv.bmp.next.tmp). Full paths are compared without regard to case; a relative path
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
