/*
 * Builds the composed wallpaper picture. ComposeWallpaper sizes a black WallpaperCanvas to the
 * monitors' bounding box and reads each distinct picture once. For each monitor that shows a
 * picture, monitor_layout gives where the picture goes and which pieces of the file the monitor
 * covers. DrawPiece then draws the picture clipped to each piece through the canvas's memory DC.
 * WallpaperFileLayout picks spanning or tiling from the version SystemVersion reads, and View
 * hands the finished pixels out for writing.
 */
#include "wallpaper/composed_wallpaper.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "base/dib.h"
#include "base/exception.h"
#include "graphics/picture_error.h"

namespace wallpaper {
namespace {

// The version the system reports of itself; 0.0 when it cannot be asked.
OSVERSIONINFOW SystemVersion() {
    using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // RtlGetVersion is looked up at run time in ntdll and returns 0 on success; any failure leaves
    // 0.0, which SystemSpansWallpaper reads as no spanning.
    const auto ask = reinterpret_cast<RtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (!ask || ask(&version) != 0) version.dwMajorVersion = version.dwMinorVersion = 0;
    return version;
}

RECT ToRect(const PixelRect& r) {
    return {static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right),
            static_cast<LONG>(r.bottom)};
}

// Draws the picture into one piece of a monitor: placed for the monitor's screen
// position, moved to where that piece lies in the file, and cut by the piece.
void DrawPiece(graphics::Picture& picture, HDC dc, const PixelRect& place, const FilePiece& piece) {
    // The offset from screen to file; a piece at screen left -1920 that lies at file column 1920
    // moves the placed picture right by 3840.
    const long long dx = piece.file.left - piece.screen.left, dy = piece.file.top - piece.screen.top;
    const RECT dest = ToRect({place.left + dx, place.top + dy, place.right + dx, place.bottom + dy});
    const RECT cut = ToRect(piece.file);
    // The clip keeps what overflows the piece, such as the cut-off part of a filled picture, out
    // of the file's neighbouring pixels. It is reset on both the normal and the throwing path, so
    // the shared canvas DC is never left clipped.
    base::GdiObject<HRGN> region(CreateRectRgnIndirect(&cut));
    if (!region || SelectClipRgn(dc, region.Get()) == ERROR) throw base::OutOfResourcesError("clip region");
    try {
        picture.Draw(dc, dest);
    } catch (...) {
        SelectClipRgn(dc, nullptr);
        throw;
    }
    SelectClipRgn(dc, nullptr);
}

}  // namespace

bool SystemSpansWallpaper() {
    const OSVERSIONINFOW version = SystemVersion();
    // 6.2 and later span, so 10.0 does and 6.1 does not.
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

FileLayout WallpaperFileLayout(std::size_t monitorCount) {
    // With one monitor the virtual screen is that primary monitor, with its top-left at 0,0, so
    // tiling and spanning put it at the same place in the file.
    return monitorCount <= 1 || SystemSpansWallpaper() ? FileLayout::Span : FileLayout::TiledFromPrimary;
}

WallpaperCanvas::WallpaperCanvas(int width, int height) {
    header_ = base::DibHeader(width, height, 24);
    // The bitmap's size in 64 bits, with negative sides counted as 0: the row stride times the
    // height, each row padded to 4 bytes (1366 pixels of 3 bytes is 4098, padded to 4100).
    bytes_ = base::DibRowStride(static_cast<std::uint64_t>(std::max(width, 0)), 24) *
             static_cast<std::uint64_t>(std::max(height, 0));
    dc_.Reset(CreateCompatibleDC(nullptr));
    BITMAPINFO info{};
    info.bmiHeader = header_;
    void* bits = nullptr;
    // No bitmap is requested for sides of 0 or less, so such a canvas ends in the exception below.
    if (dc_ && width > 0 && height > 0)
        bitmap_.Reset(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap_ || !bits)
        throw base::OutOfResourcesError("Not enough memory for a wallpaper of " + std::to_string(width) + " x " +
                                        std::to_string(height) + " pixels");
    bits_ = static_cast<std::uint8_t*>(bits);
    // The DC's previous bitmap is kept so the destructor can select it back.
    replaced_ = SelectObject(dc_.Get(), bitmap_.Get());
    std::memset(bits_, 0, static_cast<std::size_t>(bytes_));  // black
}

WallpaperCanvas::~WallpaperCanvas() {
    // It is selected back before the members are destroyed, because bitmap_ is released before dc_
    // and a bitmap still selected into a DC cannot be deleted.
    if (replaced_ && replaced_ != HGDI_ERROR) SelectObject(dc_.Get(), replaced_);
}

graphics::DibView WallpaperCanvas::View() const {
    // GDI may batch drawing calls; the flush makes them reach the bits before they are read.
    GdiFlush();
    return graphics::DibView(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&header_), sizeof header_),
        std::span<const std::uint8_t>(bits_, static_cast<std::size_t>(bytes_)));
}

std::unique_ptr<WallpaperCanvas> ComposeWallpaper(const std::vector<std::string>& pictures,
                                                  const std::vector<MonitorArea>& monitors, const WallpaperLook& look,
                                                  FileLayout layout, const graphics::PictureOptions& options) {
    // An empty list reads as a picture with no extension, so the caller gets that picture error.
    if (pictures.empty()) throw graphics::UnknownExtensionError("");
    const PixelRect screen = BoundingBox(monitors);
    auto canvas =
        std::make_unique<WallpaperCanvas>(static_cast<int>(screen.Width()), static_cast<int>(screen.Height()));

    graphics::PictureOptions reading = options;
    // Smoothing and a 32-bit screen are forced whatever the caller's options say, since the file
    // is true colour.
    reading.drawing.smoothing = true;
    reading.drawing.screenBits = 32;
    // Each picture once, in the order of the first monitor that shows it.
    std::vector<bool> drawn(monitors.size(), false);
    for (std::size_t first = 0; first < monitors.size(); ++first) {
        if (drawn[first]) continue;
        const std::string& path = pictures[first % pictures.size()];
        std::unique_ptr<graphics::Picture> picture = graphics::LoadPictureFromFile(path, reading, RGB(0, 0, 0));
        struct Target {
            std::size_t monitor;
            PixelRect place;
        };
        std::vector<Target> targets;
        for (std::size_t i = first; i < monitors.size(); ++i)
            if (!drawn[i] && pictures[i % pictures.size()] == path) {
                targets.push_back({i, PicturePlace(picture->Width(), picture->Height(), monitors[i], look)});
                drawn[i] = true;
            }
        // The largest target first: a JPEG decoded reduced for it serves the smaller ones.
        std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
            return a.place.Width() * a.place.Height() > b.place.Width() * b.place.Height();
        });
        // A monitor tiled across the file's edges is drawn once for each of its pieces.
        for (const Target& target : targets)
            for (const FilePiece& piece : MonitorInFile(monitors[target.monitor], screen, layout))
                DrawPiece(*picture, canvas->Dc(), target.place, piece);
    }
    return canvas;
}

}  // namespace wallpaper
