// The composed wallpaper: each monitor's picture drawn into that monitor's rectangle
// of one 24-bit picture the size of every monitor together, the way the picture view
// draws a picture, for one wallpaper file that the system spans across the monitors
// or tiles from the primary one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"
#include "graphics/dib_view.h"
#include "graphics/picture.h"
#include "wallpaper/monitor_layout.h"

namespace wallpaper {

// True when the system spans one wallpaper across every monitor (WallpaperStyle
// "22"): Windows 8 (6.2) and later, as the system reports its own version
// (RtlGetVersion, which no compatibility manifest changes).
bool SystemSpansWallpaper();

// How the file is laid over the monitors on this system: spanned where the system
// spans (SystemSpansWallpaper) or where there is one monitor, else tiled from the
// primary monitor.
FileLayout WallpaperFileLayout(std::size_t monitorCount);

// A 24-bit picture in a DIB section (rows bottom-up, each padded to 4 bytes), drawn
// into through a device context of its own; black when made.
class WallpaperCanvas {
public:
    // Throws base::OutOfResourcesError when the system gives no such bitmap.
    WallpaperCanvas(int width, int height);
    ~WallpaperCanvas();
    WallpaperCanvas(const WallpaperCanvas&) = delete;
    WallpaperCanvas& operator=(const WallpaperCanvas&) = delete;

    int Width() const { return static_cast<int>(header_.biWidth); }
    int Height() const { return static_cast<int>(header_.biHeight); }
    HDC Dc() const { return dc_.Get(); }
    // The pixels as drawn so far (GDI's drawing flushed first), for writing them out.
    graphics::DibView View() const;

private:
    BITMAPINFOHEADER header_{};
    std::uint64_t bytes_ = 0;
    std::uint8_t* bits_ = nullptr;
    base::MemoryDc dc_;
    base::GdiObject<HBITMAP> bitmap_;
    HGDIOBJ replaced_ = nullptr;  // what the DC held before the bitmap, selected again at the end
};

// Composes the wallpaper of the monitors into a canvas the size of their bounding box
// (BoundingBox): monitor i shows pictures[i % pictures.size()] (one picture: the same
// on every monitor), placed in its rectangle as `look` says (PicturePlace) and cut by
// it; where that rectangle lies in the file `layout` says (MonitorInFile). What no
// picture covers (the gaps between monitors, the bars beside a fitted picture) is
// black.
//
// Each picture is read as the window reads it (graphics::LoadPictureFromFile, the
// formats of options, a photo turned upright by its Exif orientation, a picture of
// the system's formats composed over black) and drawn by its own Draw with smooth
// scaling on, for a true-colour screen whatever options say (the file is 24-bit): a
// reduced picture is averaged, and a JPEG at least twice its target both ways decodes
// at a reduced scale. One picture is held at a time, read once however many monitors
// show it (drawn into the largest target first, so that a reduced decode serves the
// smaller ones).
//
// Throws the first picture's error that cannot be read or decoded (base::FileOpenError,
// graphics::JpegError, graphics::InvalidPictureError; no pictures at all read as a
// picture without an extension), and base::OutOfResourcesError when there is no
// memory for the canvas. Monitors must not be empty.
std::unique_ptr<WallpaperCanvas> ComposeWallpaper(const std::vector<std::string>& pictures,
                                                  const std::vector<MonitorArea>& monitors, const WallpaperLook& look,
                                                  FileLayout layout, const graphics::PictureOptions& options);

}  // namespace wallpaper
