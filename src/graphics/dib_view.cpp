/*
 * Reads a BITMAPINFO's bytes into a DibLayout, refusing any header, size, depth or compression it
 * cannot lay out, and builds such bytes back from a header, bit masks and colour table.
 */
#include "graphics/dib_view.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/dib_row.h"
#include "graphics/bmp_reader.h"

namespace graphics {

std::optional<DibLayout> ReadDibLayout(std::span<const std::uint8_t> info) {
    DibLayout layout;
    BITMAPINFOHEADER& h = layout.header;
    if (info.size() < sizeof h) return std::nullopt;
    // The header is copied out rather than cast in place, since the span's bytes need not be
    // aligned for the struct.
    std::memcpy(&h, info.data(), sizeof h);
    if (h.biSize < sizeof h || h.biSize > info.size()) return std::nullopt;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG_MIN || !BmpDepthSupported(h.biBitCount))
        return std::nullopt;
    layout.bitFields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(layout.bitFields && (h.biBitCount == 16 || h.biBitCount == 32)))
        return std::nullopt;
    layout.width = static_cast<std::uint64_t>(h.biWidth);
    layout.bottomUp = h.biHeight > 0;
    // Negation is done in 64 bits, so a biHeight of -480 gives height 480 with bottomUp false.
    layout.height = static_cast<std::uint64_t>(layout.bottomUp ? h.biHeight : -static_cast<std::int64_t>(h.biHeight));
    layout.bitsPerPixel = h.biBitCount;
    layout.stride = base::DibRowStride(layout.width, layout.bitsPerPixel);
    layout.masksAt = kBmpMasksOffset;
    if (layout.bitFields && info.size() < layout.masksAt + kBmpMaskBytes) return std::nullopt;
    layout.tableAt = BmpTableOffset(h.biSize, layout.bitFields);
    if (layout.bitsPerPixel <= 8) {
        // A biClrUsed of 0 names the full table: at 4 bits per pixel, 16 entries.
        layout.tableNamed = h.biClrUsed ? h.biClrUsed : std::uint64_t{1} << layout.bitsPerPixel;
        // Only whole RGBQUADs after tableAt count: with 32 bytes there, room is 8, so a 16-entry
        // table holds just 8.
        const std::uint64_t room = info.size() > layout.tableAt ? (info.size() - layout.tableAt) / sizeof(RGBQUAD) : 0;
        layout.tableHeld = std::min(layout.tableNamed, room);
    }
    return layout;
}

std::vector<std::uint8_t> DibInfoBytes(const BITMAPINFOHEADER& header, std::span<const std::uint32_t> masks,
                                       std::span<const RGBQUAD> table) {
    std::vector<std::uint8_t> info(sizeof header + masks.size_bytes() + table.size_bytes());
    std::uint8_t* at = info.data();
    std::memcpy(at, &header, sizeof header);
    at += sizeof header;
    // Empty spans are skipped so memcpy is never handed their possibly null data.
    if (!masks.empty()) std::memcpy(at, masks.data(), masks.size_bytes());
    at += masks.size_bytes();
    if (!table.empty()) std::memcpy(at, table.data(), table.size_bytes());
    return info;
}

}  // namespace graphics
