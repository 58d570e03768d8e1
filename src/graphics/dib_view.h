// Pixels in the form GDI takes them, held by a picture (Dib) or looked at where they
// lie (DibView).
#pragma once

#include <windows.h>

#include <cstdint>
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

}  // namespace graphics
