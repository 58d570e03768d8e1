// The picture kinds the picture view and the wallpaper share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// Colour depth of the screen, read once at start-up (ReadScreenDepth); tests set it.
int ScreenBitsPerPixel();
void SetScreenBitsPerPixel(int bits);
void ReadScreenDepth();

// The system tick count as the incremental display reads it; tests slow it down.
using TickSource = std::function<DWORD()>;
DWORD TickCount();
void SetTickSource(TickSource source);  // empty: GetTickCount

// Stretches the whole DIB into dest by plain pixel stretching; halftone only on
// screens of 8 bits per pixel or fewer.
void StretchDib(HDC dc, const RECT& dest, const Dib& dib);

// Reads a whole file, opened for reading with writing by others shut out.
// Throws base::FileOpenError.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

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
// bitmap; "jpg" and "jpeg" a JPEG; anything else none. The one rule for both the
// folder walk and the loader.
enum class PictureKind { None, Bitmap, Jpeg };
PictureKind PictureKindOf(const std::string& path);
inline bool IsPictureName(const std::string& path) { return PictureKindOf(path) != PictureKind::None; }

// Creates the picture kind the extension names (PictureKindOf) and reads the file
// into it. Throws InvalidPictureError for another extension, and whatever the
// reader throws.
std::unique_ptr<Picture> LoadPictureFromFile(const std::string& path);

}  // namespace graphics
