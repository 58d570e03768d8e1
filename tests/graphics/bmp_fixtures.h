// Small BMP files made in code, and a way to see what GDI draws of a picture.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/picture.h"

namespace bmp_fixtures {

// 0xRRGGBB colours, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A picture of the given size whose pixels cycle through `colours` in a pattern
// that differs from row to row and has both runs and single pixels.
Image PatternImage(int width, int height, const std::vector<std::uint32_t>& colours);

// How a fixture file stores its pixels.
struct Format {
    const char* name;
    std::uint32_t headerSize;  // 12, 40, 52, 56, 108 or 124
    int bpp;
    std::uint32_t compression;  // BI_RGB, BI_RLE8, BI_RLE4 or BI_BITFIELDS
    bool topDown = false;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue, for BI_BITFIELDS
    std::uint32_t colorsUsed = 0;          // biClrUsed; 0: the full table
};
// Test names and failure messages show a format by its name.
inline void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

// Colours the format stores exactly (16-bit and narrow bit fields hold only
// full-on or full-off channels exactly).
std::vector<std::uint32_t> ColoursFor(const Format& format);

// Encodes the image in the format. Palette formats spread the image's colours over
// the table (so high indices are used too) and fill the other entries with a grey
// the image does not use. RLE output mixes runs and padded absolute runs.
std::vector<std::uint8_t> MakeBmp(const Format& format, const Image& image);

// A file with a 40-byte header, palette entries for `palette`, and the given RLE
// codes as pixel data (biSizeImage set to their length).
std::vector<std::uint8_t> MakeRleBmp(int bpp, int width, int height, const std::vector<std::uint32_t>& palette,
                                     const std::vector<std::uint8_t>& codes);

// Little-endian field writes into a fixture.
void Set16(std::vector<std::uint8_t>& file, size_t offset, std::uint16_t value);
void Set32(std::vector<std::uint8_t>& file, size_t offset, std::uint32_t value);
std::uint32_t Get32(const std::vector<std::uint8_t>& file, size_t offset);
std::uint16_t Get16(const std::vector<std::uint8_t>& file, size_t offset);

// Draws the picture into a 32-bit memory bitmap of width × height filled with
// kBackground first, at dest, and returns its pixels as 0xRRGGBB, rows from the top.
constexpr std::uint32_t kBackground = 0xFE01FE;
Image Render(graphics::Picture& picture, int width, int height, const RECT& dest);
// The picture drawn 1:1 into a bitmap of its own size.
Image Render(graphics::Picture& picture);

std::string Hex(std::uint32_t colour);

// A 32-bit top-down DIB section of width × height selected into a memory DC, filled
// with `fill` (0xRRGGBB), to draw into and read back.
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t fill = kBackground);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC Dc() const { return dc_; }
    // The pixel at x, y as 0xRRGGBB (GDI's pending work flushed first).
    std::uint32_t At(int x, int y) const;
    std::vector<std::uint32_t> Pixels() const;

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

}  // namespace bmp_fixtures
