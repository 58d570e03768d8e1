// Drawing a DIB scaled into a rectangle: only the source pixels under the visible
// target are sampled, turned as the view says, and handed to GDI.
#include "graphics/stretch_dib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "base/dib.h"
#include "graphics/pixel_budget.h"
#include "graphics/screen_depth.h"

namespace graphics {
namespace {

// A DIB's layout (ReadDibLayout) and its pixels, checked against the bytes they come in.
struct SourceDib {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool bottomUp = true;
    unsigned bitsPerPixel = 0;
    bool bitFields = false;
    std::uint64_t stride = 0;
    const std::uint8_t* bits = nullptr;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue, for bit fields
    const RGBQUAD* table = nullptr;  // at 8 bits per pixel or fewer
    std::uint32_t tableEntries = 0;
    const std::uint8_t* repeatRow = nullptr;  // the rows from repeatFrom on, from the top
    std::uint64_t repeatFrom = UINT64_MAX;
};

bool Describe(const DibView& dib, SourceDib& out) {
    const std::optional<DibLayout> layout = ReadDibLayout(dib.info);
    if (!layout) return false;
    out.width = layout->width;
    out.height = layout->height;
    out.bottomUp = layout->bottomUp;
    out.bitsPerPixel = layout->bitsPerPixel;
    out.bitFields = layout->bitFields;
    out.stride = layout->stride;
    if (out.stride > dib.bits.size() / out.height) return false;
    out.bits = dib.bits.data();
    if (dib.repeatFrom < out.height) {
        if (dib.repeatRow.size() < out.stride) return false;
        out.repeatRow = dib.repeatRow.data();
        out.repeatFrom = dib.repeatFrom;
    }
    if (out.bitFields) std::memcpy(out.masks.data(), dib.info.data() + layout->masksAt, sizeof out.masks);
    if (out.bitsPerPixel <= 8) {
        // A table named longer than the pixels can index is drawn with the entries they can.
        out.table = reinterpret_cast<const RGBQUAD*>(dib.info.data() + layout->tableAt);
        out.tableEntries =
            static_cast<std::uint32_t>(std::min(layout->tableHeld, std::uint64_t{1} << out.bitsPerPixel));
    }
    return true;
}

// Source coordinate under the centre of target pixel d of count target pixels:
// floor((d + 1/2) * source / count). d < count < 2^33 and source < 2^31, so the
// product stays below 2^64.
std::uint64_t Under(std::uint64_t d, std::uint64_t source, std::uint64_t count) {
    return ((2 * d + 1) * source) / (2 * count);
}

// Sampled pixels, reused from paint to paint so that a repaint does not take fresh
// memory from the system each time. It grows to the largest visible target drawn.
std::vector<std::uint8_t>& Scratch() {
    thread_local std::vector<std::uint8_t> scratch;
    return scratch;
}

// Copies the pixels of one target row: column[x] is the source pixel of target pixel x.
void SampleRow(const SourceDib& src, const std::uint8_t* row, const std::vector<std::uint32_t>& column,
               std::uint8_t* out) {
    const std::size_t n = column.size();
    switch (src.bitsPerPixel) {
        case 1:
            for (std::size_t x = 0; x < n; ++x) {
                const std::uint32_t sx = column[x];
                out[x] = static_cast<std::uint8_t>((row[sx >> 3] >> (7 - (sx & 7))) & 1);
            }
            break;
        case 4:
            for (std::size_t x = 0; x < n; ++x) {
                const std::uint32_t sx = column[x];
                out[x] = static_cast<std::uint8_t>(sx & 1 ? row[sx >> 1] & 0x0F : row[sx >> 1] >> 4);
            }
            break;
        case 8:
            for (std::size_t x = 0; x < n; ++x) out[x] = row[column[x]];
            break;
        case 16:
            for (std::size_t x = 0; x < n; ++x) std::memcpy(out + 2 * x, row + 2 * std::size_t{column[x]}, 2);
            break;
        case 24: {
            for (std::size_t x = 0; x < n; ++x) {
                const std::uint8_t* p = row + 3 * std::size_t{column[x]};
                const std::uint32_t pixel = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
                std::memcpy(out + 4 * x, &pixel, 4);
            }
            break;
        }
        case 32:
            for (std::size_t x = 0; x < n; ++x) std::memcpy(out + 4 * x, row + 4 * std::size_t{column[x]}, 4);
            break;
    }
}

// Copies one target row of a turned picture, whose target pixels run down the stored
// picture: rows[x] is the stored row of target pixel x, all in the one stored column.
void SampleColumn(const SourceDib& src, const std::vector<const std::uint8_t*>& rows, std::uint64_t column,
                  std::uint8_t* out) {
    const std::size_t n = rows.size();
    const std::size_t bit = static_cast<std::size_t>(column * src.bitsPerPixel);
    const std::size_t at = bit / 8;
    switch (src.bitsPerPixel) {
        case 1:
        case 4: {
            const unsigned shift = 8 - src.bitsPerPixel - static_cast<unsigned>(bit % 8);
            const unsigned mask = (1u << src.bitsPerPixel) - 1;
            for (std::size_t x = 0; x < n; ++x) out[x] = static_cast<std::uint8_t>((rows[x][at] >> shift) & mask);
            break;
        }
        case 8:
            for (std::size_t x = 0; x < n; ++x) out[x] = rows[x][at];
            break;
        case 16:
            for (std::size_t x = 0; x < n; ++x) std::memcpy(out + 2 * x, rows[x] + at, 2);
            break;
        case 24:
            for (std::size_t x = 0; x < n; ++x) {
                const std::uint8_t* p = rows[x] + at;
                const std::uint32_t pixel = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
                std::memcpy(out + 4 * x, &pixel, 4);
            }
            break;
        case 32:
            for (std::size_t x = 0; x < n; ++x) std::memcpy(out + 4 * x, rows[x] + at, 4);
            break;
    }
}

}  // namespace

void StretchDib(HDC dc, const RECT& dest, const DibView& dib) {
    if (dib.Empty() || dib.bits.empty()) return;
    SourceDib src;
    if (!Describe(dib, src)) return;

    // The target and its visible part, in 64 bits: a RECT may be wider than an int.
    const long long destWidth = static_cast<long long>(dest.right) - dest.left;
    const long long destHeight = static_cast<long long>(dest.bottom) - dest.top;
    if (destWidth <= 0 || destHeight <= 0) return;
    RECT clip{};
    if (GetClipBox(dc, &clip) == ERROR) clip = dest;
    const long long left = std::max<long long>(dest.left, clip.left);
    const long long top = std::max<long long>(dest.top, clip.top);
    const long long right = std::min<long long>(dest.right, clip.right);
    const long long bottom = std::min<long long>(dest.bottom, clip.bottom);
    if (left >= right || top >= bottom) return;
    const std::uint64_t outWidth = static_cast<std::uint64_t>(right - left);
    const std::uint64_t outHeight = static_cast<std::uint64_t>(bottom - top);
    // A visible part beyond any screen (a device without bounds) is not drawn.
    if (!FitsPixelBudget(outWidth, outHeight, 32)) return;

    // The sampled picture: 24-bit pixels widened to 32 bits, 1- and 4-bit indexes to
    // 8 bits, every other format kept with its masks or colour table.
    const unsigned outBits = src.bitsPerPixel == 24 ? 32 : std::max(src.bitsPerPixel, 8u);
    const std::uint64_t outStride = base::DibRowStride(outWidth, outBits);
    std::vector<std::uint8_t>& out = Scratch();
    if (out.size() < outStride * outHeight) out.resize(static_cast<std::size_t>(outStride * outHeight));

    // The turned picture's size; its pixel (u, v) is the stored one StoredPixelOf names.
    const PixelTurn turn = dib.turn;
    const TurnedSize shown = ShownSize(turn, src.width, src.height);
    const auto storedRow = [&src](std::uint64_t row) {  // counted from the top
        const std::uint64_t stored = src.bottomUp ? src.height - 1 - row : row;
        return row >= src.repeatFrom ? src.repeatRow : src.bits + src.stride * stored;
    };
    const std::uint64_t firstColumn = static_cast<std::uint64_t>(left - dest.left);
    const std::uint64_t firstRow = static_cast<std::uint64_t>(top - dest.top);
    const auto shownColumn = [&](std::uint64_t x) {
        return Under(firstColumn + x, shown.width, static_cast<std::uint64_t>(destWidth));
    };
    const auto shownRow = [&](std::uint64_t y) {
        return Under(firstRow + y, shown.height, static_cast<std::uint64_t>(destHeight));
    };
    if (!turn.transpose) {
        std::vector<std::uint32_t> column(static_cast<std::size_t>(outWidth));
        for (std::uint64_t x = 0; x < outWidth; ++x)
            column[x] = static_cast<std::uint32_t>(StoredPixelOf(turn, src.width, src.height, shownColumn(x), 0).column);
        for (std::uint64_t y = 0; y < outHeight; ++y) {
            const std::uint64_t row = StoredPixelOf(turn, src.width, src.height, 0, shownRow(y)).row;
            SampleRow(src, storedRow(row), column, out.data() + outStride * y);
        }
    } else {
        // Across the target runs down the stored picture: one stored row per target
        // column, one stored column per target row.
        std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(outWidth));
        for (std::uint64_t x = 0; x < outWidth; ++x)
            rows[x] = storedRow(StoredPixelOf(turn, src.width, src.height, shownColumn(x), 0).row);
        for (std::uint64_t y = 0; y < outHeight; ++y) {
            const std::uint64_t column = StoredPixelOf(turn, src.width, src.height, 0, shownRow(y)).column;
            SampleColumn(src, rows, column, out.data() + outStride * y);
        }
    }

    const BITMAPINFOHEADER header = base::DibHeader(static_cast<std::int64_t>(outWidth),
                                                    -static_cast<std::int64_t>(outHeight),  // top-down
                                                    outBits, src.bitFields ? BI_BITFIELDS : BI_RGB, src.tableEntries);
    const std::vector<std::uint8_t> infoBytes =
        DibInfoBytes(header, src.bitFields ? std::span<const std::uint32_t>(src.masks) : std::span<const std::uint32_t>(),
                     std::span<const RGBQUAD>(src.table, src.tableEntries));
    const auto* info = reinterpret_cast<const BITMAPINFO*>(infoBytes.data());
    const int x = static_cast<int>(left), y = static_cast<int>(top);
    const int w = static_cast<int>(outWidth), h = static_cast<int>(outHeight);

    // A picture deeper than a palette screen is halftoned there, by GDI, 1:1.
    const int screenBits = ScreenBitsPerPixel();
    if (screenBits <= 8 && static_cast<int>(src.bitsPerPixel) > screenBits) {
        const int oldMode = SetStretchBltMode(dc, HALFTONE);
        POINT oldOrigin{};
        SetBrushOrgEx(dc, 0, 0, &oldOrigin);
        StretchDIBits(dc, x, y, w, h, 0, 0, w, h, out.data(), info, DIB_RGB_COLORS, SRCCOPY);
        SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
        if (oldMode) SetStretchBltMode(dc, oldMode);
        return;
    }
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h), out.data(),
                      info, DIB_RGB_COLORS);
}

}  // namespace graphics
