// The picture kinds the picture view and the wallpaper share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/handles.h"
#include "graphics/exif_orientation.h"
#include "graphics/picture_error.h"

namespace graphics {

// Pixels in the form GDI takes them: a BITMAPINFO (header, then bit masks or colour
// table, exactly as the bits need them) and the pixel rows, each padded to 4 bytes.
struct Dib {
    std::vector<std::uint8_t> info;
    std::vector<std::uint8_t> bits;

    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    bool Empty() const { return info.empty(); }
};

// The same for pixels held elsewhere (a decoded JPEG's rows). The rows from
// repeatFrom (counted from the top) to the last are all repeatRow, whatever bits
// holds there. The pixels are shown turned by `turn` (a photo's orientation).
struct DibView {
    std::span<const std::uint8_t> info;
    std::span<const std::uint8_t> bits;
    std::span<const std::uint8_t> repeatRow;
    std::uint64_t repeatFrom = UINT64_MAX;
    PixelTurn turn;

    DibView() = default;
    DibView(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits) : info(info), bits(bits) {}
    DibView(const Dib& dib) : info(dib.info), bits(dib.bits) {}  // NOLINT: a Dib is a view of itself
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    bool Empty() const { return info.empty(); }
};

// Colour depth of the screen, read once at start-up (ReadScreenDepth); tests set it.
int ScreenBitsPerPixel();
void SetScreenBitsPerPixel(int bits);
void ReadScreenDepth();

// Smooth scaling (the option "Сглаживание"), off until switched on. While it is on,
// StretchDib makes each target pixel the area average of the picture's pixels under
// it wherever the picture is reduced (enlarging stays plain stretching), and a JPEG at
// least twice as large as its target both ways decodes at a reduced scale
// (JpegPicture::Draw). The wallpaper conversion does not look at it.
bool SmoothScaling();
void SetSmoothScaling(bool on);

// The system tick count as the incremental display reads it; tests slow it down.
using TickSource = std::function<DWORD()>;
DWORD TickCount();
void SetTickSource(TickSource source);  // empty: GetTickCount

// Draws the whole DIB, turned as its view says, scaled into dest by plain pixel
// stretching: each target pixel takes the pixel of the turned picture under its
// centre, read straight from the stored rows (the turn costs no copy); with smooth
// scaling on, along a direction in which the picture is reduced, the exact average
// of the pixels it covers (each weighted by the part of it covered). Only the source pixels under the visible
// part of dest are read, and GDI gets a picture of that part's size, never the
// source: the cost follows the window, not the picture. A picture deeper than a
// screen of 8 bits per pixel or fewer is halftoned there by GDI, from the sampled
// pixels. Any dest is taken, however wide or inverted (nothing is drawn for an empty
// one); a DIB that is not well formed draws nothing.
void StretchDib(HDC dc, const RECT& dest, const DibView& dib);

// What a picture held whole keeps for smooth scaling: the picture averaged to its
// last target size, so that a repaint at that size copies it instead of going over
// every pixel of the picture again. The picture's pixels must not change while it is
// kept (a new picture has its own).
class SmoothedCopy {
public:
    // Draws dib into dest: with smooth scaling on and the picture reduced in either
    // direction, from the averaged copy of dest's size (made at the first draw at that
    // size, for targets of at most kMostPixels); otherwise by StretchDib.
    void Draw(HDC dc, const RECT& dest, const DibView& dib);

    static constexpr long long kMostPixels = 1 << 24;

private:
    long long width_ = 0, height_ = 0;
    std::vector<std::uint8_t> info_;
    std::vector<std::uint8_t> bits_;
};

// Reads a whole file, opened for reading with writing by others shut out.
// Throws base::FileOpenError.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// The same, but of a file longer than maxBytes only its first maxBytes are read.
std::vector<std::uint8_t> ReadFileStart(const std::string& path, std::uint64_t maxBytes);

// A file opened for reading with writing by others shut out, read at any place.
class ReadOnlyFile {
public:
    // Throws base::FileOpenError.
    static ReadOnlyFile Open(const std::string& path);
    // Its length at the opening.
    std::uint64_t Size() const { return size_; }
    // Reads count bytes from offset into buffer. False when the file ends first;
    // throws base::FileOpenError when it cannot be read.
    bool ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint64_t count);

private:
    ReadOnlyFile(std::string path, base::FileHandle handle, std::uint64_t size)
        : path_(std::move(path)), handle_(std::move(handle)), size_(size) {}
    std::string path_;
    base::FileHandle handle_;
    std::uint64_t size_;
};

// A picture file being read: opened for reading with writing by others shut out.
// A file of up to kWholeFileLimit bytes is read into memory and closed at once; a
// larger one stays open, and the reader pulls its bytes as it needs them (Rewind,
// Read) until Close.
class PictureFile {
public:
    static constexpr std::uint64_t kWholeFileLimit = std::uint64_t{64} << 20;

    // Opens the file; throws base::FileOpenError.
    static PictureFile Open(const std::string& path);
    // A file already in memory.
    explicit PictureFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    bool InMemory() const { return !handle_.Valid(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // Back to the start of a file that stayed open.
    void Rewind();
    // The next bytes of a file that stayed open; 0 at its end, or when it cannot be read.
    std::size_t Read(std::uint8_t* buffer, std::size_t size) noexcept;
    // Lets go of the bytes and the file.
    void Close();

private:
    PictureFile() = default;
    std::vector<std::uint8_t> bytes_;
    base::FileHandle handle_;
};

class Picture {
public:
    virtual ~Picture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Draws the picture scaled into dest. A JPEG is decoded at its first draw.
    virtual void Draw(HDC dc, const RECT& dest) = 0;
};

// Called by a decoding picture when the view should show the rows decoded so far.
using RedrawRequest = std::function<void()>;

// The text after the last dot of the path's file name; "" when the name has no dot.
std::string FileExtension(const std::string& path);

// Which picture a file holds, by its extension, ASCII letters in any case: "bmp" a
// bitmap; "jpg" and "jpeg" a JPEG; while UseSystemCodecs is on (wic_codecs.h), an
// extension of an installed system decoder a picture of the system's formats;
// anything else none. The one rule for both the folder walk and the loader.
enum class PictureKind { None, Bitmap, Jpeg, System };
PictureKind PictureKindOf(const std::string& path);
inline bool IsPictureName(const std::string& path) { return PictureKindOf(path) != PictureKind::None; }

// "Unknown picture file extension (.%s)" for a path whose kind is none.
InvalidPictureError UnknownExtensionError(const std::string& path);

// Creates the picture kind the extension names (PictureKindOf) and reads the file
// into it; a picture of the system's formats is composed over `background`
// (LoadSystemPicture). Throws UnknownExtensionError for another extension, and
// whatever the reader throws.
std::unique_ptr<Picture> LoadPictureFromFile(const std::string& path, COLORREF background = RGB(0, 0, 0));

}  // namespace graphics
