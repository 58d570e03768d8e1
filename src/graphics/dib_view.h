// Pixels in the form GDI takes them, held by a picture (Dib) or looked at where they
// lie (DibView); the one reading of a BITMAPINFO's layout (ReadDibLayout) and the one
// way of putting one together (DibInfoBytes).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graphics/exif_orientation.h"

namespace graphics {

// A BITMAPINFO (header, then bit masks or colour table, exactly as the bits need
// them) and the pixel rows, each padded to 4 bytes.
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

// What a BITMAPINFO says about its pixels, and where its masks and colour table lie.
struct DibLayout {
    BITMAPINFOHEADER header{};
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool bottomUp = true;
    unsigned bitsPerPixel = 0;
    bool bitFields = false;
    std::uint64_t stride = 0;   // bytes of one row, padded to 4
    std::uint64_t masksAt = 0;  // red, green, blue: 12 bytes, for bit fields
    std::uint64_t tableAt = 0;
    // The colour table's entries as the header names them (biClrUsed, or 2^bits for
    // 0), at 8 bits per pixel or fewer; and how many of them the BITMAPINFO holds.
    std::uint64_t tableNamed = 0;
    std::uint64_t tableHeld = 0;
};

// The layout of a BITMAPINFO, checked against its bytes: a header of 40 bytes or more
// that they hold, a positive width, a height other than 0 and LONG_MIN (negative:
// top-down), 1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed or bit fields of 16 or
// 32 bits with the masks held. Nothing for anything else.
std::optional<DibLayout> ReadDibLayout(std::span<const std::uint8_t> info);

// A BITMAPINFO's bytes: the header, the bit masks (for bit fields), the colour table.
std::vector<std::uint8_t> DibInfoBytes(const BITMAPINFOHEADER& header, std::span<const std::uint32_t> masks,
                                       std::span<const RGBQUAD> table);

// A channel of `bits` bits (the value below 2^bits) widened to 8 bits, the one rule
// for every drawing of 16-bit and bit-field pixels (plain, averaged, conv.bmp): the
// value's bits repeated until they fill 8, then the top 8 taken. A channel of 8 bits
// or more gives its top 8 bits; a narrower one at its top value gives 255 (a 1-bit
// channel set is 255, a 5-bit 31 is 255 and a 5-bit 3 is 24). No bits give 0.
constexpr std::uint8_t WidenChannel(std::uint32_t value, unsigned bits) {
    if (bits == 0) return 0;
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    std::uint32_t repeated = 0;
    unsigned filled = 0;
    for (; filled < 8; filled += bits) repeated = repeated << bits | value;
    return static_cast<std::uint8_t>(repeated >> (filled - 8));
}

// A colour table of any of the readers' colours (blue, green and red members).
template <class Colour>
std::vector<RGBQUAD> ColourTable(std::span<const Colour> colours) {
    std::vector<RGBQUAD> table;
    table.reserve(colours.size());
    for (const Colour& c : colours) table.push_back(RGBQUAD{c.blue, c.green, c.red, 0});
    return table;
}

}  // namespace graphics
