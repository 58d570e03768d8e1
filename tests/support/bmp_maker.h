// Small BMP files made in code, for the tests and the fuzz corpus. Plain C++: the
// host build that writes the fuzz corpus uses it too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "graphics/bmp_reader.h"

namespace testing_support {

using graphics::kBmpBitFields;
using graphics::kBmpRgb;
using graphics::kBmpRle4;
using graphics::kBmpRle8;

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
    std::uint32_t compression;  // kBmpRgb, kBmpRle8, kBmpRle4 or kBmpBitFields
    bool topDown = false;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue, for kBmpBitFields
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

}  // namespace testing_support
