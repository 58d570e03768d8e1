// The orientation a camera notes in a JPEG's Exif segment (the TIFF tag 0x0112,
// values 1 to 8), and the pixel mapping each value stands for. Plain C++ without
// Windows headers: the host fuzz build reads segments with it too.
#pragma once

#include <cstdint>
#include <span>

namespace graphics {

// The picture is shown as it is stored.
inline constexpr int kOrientationAsStored = 1;

// True when an APP1 payload begins as an Exif segment: "Exif" and two zero bytes.
bool IsExifSegment(std::span<const std::uint8_t> app1) noexcept;

// Reads the orientation from the payload of an APP1 segment (the bytes after its
// two length bytes): "Exif", two zero bytes, then a TIFF header and its chain of
// image directories. The value is taken from the first directory, as a SHORT or LONG
// of count 1. Returns 1 to 8, and kOrientationAsStored for anything else: a segment
// that is not Exif, a byte-order mark other than "II" or "MM", a header or directory
// or link that does not lie wholly inside the payload, a link back to a directory
// already read, more than kExifDirectoryLimit directories, a tag of another type or
// count, a value outside 1 to 8, or no tag at all. Reads at most the payload's bytes,
// each directory once; never throws.
inline constexpr int kExifDirectoryLimit = 16;
int ReadExifOrientation(std::span<const std::uint8_t> app1) noexcept;

// What an orientation does to the stored pixels to show them, as the stored pixel
// under shown pixel (x, y) of a shown picture: with `transpose` the shown x runs down
// the stored picture and the shown y across it (the shown picture is the stored one
// with its sides exchanged); then `mirrorColumns` counts the stored columns from the
// right and `mirrorRows` the stored rows from the bottom.
struct PixelTurn {
    bool transpose = false;
    bool mirrorColumns = false;
    bool mirrorRows = false;

    bool None() const { return !transpose && !mirrorColumns && !mirrorRows; }
};

// The turn of an orientation; values outside 1 to 8 are shown as stored.
PixelTurn TurnOf(int orientation) noexcept;

// The shown size of a stored width x height picture.
struct TurnedSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};
inline TurnedSize ShownSize(PixelTurn turn, std::uint64_t width, std::uint64_t height) {
    return turn.transpose ? TurnedSize{height, width} : TurnedSize{width, height};
}

// The stored column and row under shown pixel (x, y) of a stored width x height
// picture (x, y inside the shown size).
struct StoredPixel {
    std::uint64_t column = 0;
    std::uint64_t row = 0;
};
inline StoredPixel StoredPixelOf(PixelTurn turn, std::uint64_t width, std::uint64_t height, std::uint64_t x,
                                 std::uint64_t y) {
    std::uint64_t column = turn.transpose ? y : x;
    std::uint64_t row = turn.transpose ? x : y;
    if (turn.mirrorColumns) column = width - 1 - column;
    if (turn.mirrorRows) row = height - 1 - row;
    return {column, row};
}

}  // namespace graphics
