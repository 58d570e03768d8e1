// The BMP file reader: bytes in, the picture in one normal form out. Plain C++
// without Windows headers, so that it also builds on the host for fuzzing; the
// program's Bitmap turns its result into a DIB.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/pixel_budget.h"

namespace graphics {

// What every malformed bitmap raises.
inline constexpr const char* kInvalidBitmapMessage = "Bitmap image is not valid";
// Throws InvalidPictureError(kInvalidBitmapMessage).
[[noreturn]] void ThrowInvalidBitmap();

// Sizes in a BMP file.
inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;
inline constexpr std::uint32_t kBmpMaskBytes = 12;  // red, green, blue

// Where the parts after an information header lie, counted from its start, in a file
// and in a BITMAPINFO alike. The bit masks are at 40 whatever the header's size: right
// after a 40-byte header, inside a larger one. The colour table follows the header,
// and the masks when they follow it.
inline constexpr std::uint32_t kBmpMasksOffset = kBmpInfoHeaderSize;
constexpr std::uint64_t BmpTableOffset(std::uint64_t headerSize, bool bitFields) {
    return headerSize + (bitFields && headerSize == kBmpInfoHeaderSize ? kBmpMaskBytes : 0);
}

// Compression values of the information header the reader takes.
inline constexpr std::uint32_t kBmpRgb = 0;
inline constexpr std::uint32_t kBmpRle8 = 1;
inline constexpr std::uint32_t kBmpRle4 = 2;
inline constexpr std::uint32_t kBmpBitFields = 3;

// 1, 4, 8, 16, 24 and 32 bits per pixel.
bool BmpDepthSupported(unsigned bitsPerPixel);

// One colour table entry.
struct BmpColour {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
};

// A BMP picture in its normal form: uncompressed rows of the file's own bit depth,
// bottom row first, each padded to 4 bytes; the colour table or the bit masks.
struct BmpImage {
    std::uint32_t width = 0;   // 1 .. 2^31 - 1
    std::uint32_t height = 0;  // 1 .. 2^31 - 1
    unsigned bitsPerPixel = 0;
    // Pixels of 16 or 32 bits laid out by `masks` (red, green, blue) rather than
    // as 5-5-5 or 8-8-8.
    bool bitFields = false;
    std::array<std::uint32_t, 3> masks{};
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    // The file's table (its used entries only) at 8 bits per pixel or fewer; empty
    // above.
    std::vector<BmpColour> colours;
    // height rows of base::DibRowStride(width, bitsPerPixel) bytes.
    std::vector<std::uint8_t> pixels;
};

// Where ReadBmp takes a file's bytes from: a file held in memory, or one read piece
// by piece where it lies.
class BmpSource {
public:
    virtual ~BmpSource() = default;
    // The file's length in bytes; nothing beyond it is read.
    virtual std::uint64_t Size() const = 0;
    // Copies count bytes from offset into out (offset + count <= Size()). False when
    // they cannot all be had. May throw; the exception goes on out of ReadBmp.
    virtual bool Read(std::uint64_t offset, std::uint8_t* out, std::uint64_t count) = 0;
};

// The longest start of a file that holds every header ReadBmp reads: the file header,
// the largest information header and a full colour table of 256 entries (masks after
// a 40-byte header end before that: BmpTableOffset).
inline constexpr std::uint64_t kBmpHeadBytes = kBmpFileHeaderSize + 124 + 256 * 4;

// Reads a BMP file. Accepted: the 12-byte core header and the
// information headers of 40, 52, 56, 108 and 124 bytes; 1, 4, 8, 16, 24 and 32 bits
// per pixel; uncompressed, RLE8, RLE4 and bit fields (an RLE run that goes on past
// the end of its row is cut there, as the system draws it); bottom-up and top-down rows;
// a decoded picture within the budget (FitsPixelBudget). Throws
// InvalidPictureError("Bitmap image is not valid") for anything else. Every size,
// offset and count in the file is checked against the bytes at hand before it is
// used. The headers are read first, at most kBmpHeadBytes from the start of the file,
// and checked; only then are the pixel bytes they promise read (rows: exactly their
// bytes, straight into the picture; RLE: the compressed data). Bytes between and after
// those are never read.
BmpImage ReadBmp(BmpSource& file, const PixelBudget& budget = kPixelBudget);

// The same for a file held in memory.
BmpImage ReadBmp(std::span<const std::uint8_t> file, const PixelBudget& budget = kPixelBudget);

}  // namespace graphics
