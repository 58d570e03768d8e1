// Drawing a DIB scaled into a rectangle: only the source pixels under the visible
// target are sampled (or, smoothing, averaged), turned as the view says, and handed
// to GDI.
#include "graphics/stretch_dib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "base/dib.h"
#include "graphics/pixel_budget.h"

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
    const RGBQUAD* table = nullptr;        // at 8 bits per pixel or fewer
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

// Row `row` of the stored picture, counted from the top.
const std::uint8_t* StoredRowOf(const SourceDib& src, std::uint64_t row) {
    const std::uint64_t stored = src.bottomUp ? src.height - 1 - row : row;
    return row >= src.repeatFrom ? src.repeatRow : src.bits + src.stride * stored;
}

// The colour of any pixel of a DIB: colour table entries, bit-field or 5-5-5 / 8-8-8
// channels widened to 8 bits (WidenChannel).
class PixelColours {
public:
    explicit PixelColours(const SourceDib& src) : src_(src) {
        std::array<std::uint32_t, 3> masks{0xFF0000, 0x00FF00, 0x0000FF};  // red, green, blue
        if (src.bitFields)
            masks = src.masks;
        else if (src.bitsPerPixel == 16)
            masks = {0x7C00, 0x03E0, 0x001F};
        for (int c = 0; c < 3; ++c) {
            mask_[c] = masks[c];
            shift_[c] = masks[c] ? std::countr_zero(masks[c]) : 0;
            bits_[c] = static_cast<unsigned>(std::popcount(masks[c]));
        }
    }

    // Blue, green, red of the pixel at `column` of a stored row.
    void Bgr(const std::uint8_t* row, std::uint64_t column, std::uint32_t out[3]) const {
        switch (src_.bitsPerPixel) {
        case 24: {
            const std::uint8_t* p = row + 3 * column;
            out[0] = p[0], out[1] = p[1], out[2] = p[2];
            return;
        }
        case 32:
        case 16: {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + column * (src_.bitsPerPixel / 8), src_.bitsPerPixel / 8);
            for (int c = 0; c < 3; ++c) out[2 - c] = Channel(pixel, c);
            return;
        }
        default: {
            const unsigned bits = src_.bitsPerPixel;
            const std::uint64_t bit = column * bits;
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            if (index >= src_.tableEntries) {
                out[0] = out[1] = out[2] = 0;
                return;
            }
            const RGBQUAD& entry = src_.table[index];
            out[0] = entry.rgbBlue, out[1] = entry.rgbGreen, out[2] = entry.rgbRed;
            return;
        }
        }
    }

private:
    std::uint32_t Channel(std::uint32_t pixel, int c) const {
        return WidenChannel((pixel & mask_[c]) >> shift_[c], bits_[c]);
    }

    const SourceDib& src_;
    std::uint32_t mask_[3] = {};
    unsigned bits_[3] = {};
    int shift_[3] = {};
};

// The source pixels under target pixels first to first + count - 1 of `target` along
// one direction of `source` pixels, with their weights. Reduced (source > target),
// each target pixel is the area average of the source pixels it covers: a source pixel
// is `target` units long and a target pixel `source` units, so every overlap is a
// whole number and the weights of one target pixel add up to `source`. Otherwise the
// target pixel takes the one source pixel under its centre, as plain stretching does.
struct Taps {
    std::vector<std::uint32_t> start;   // per target pixel, its first tap; one more at the end
    std::vector<std::uint32_t> source;  // per tap
    std::vector<std::uint64_t> weight;
    std::uint64_t total = 1;  // the weights of one target pixel together
};

Taps MakeTaps(std::uint64_t first, std::uint64_t count, std::uint64_t source, std::uint64_t target) {
    Taps taps;
    taps.start.reserve(static_cast<std::size_t>(count + 1));
    const bool reduced = source > target;
    taps.total = reduced ? source : 1;
    for (std::uint64_t d = first; d < first + count; ++d) {
        taps.start.push_back(static_cast<std::uint32_t>(taps.source.size()));
        if (!reduced) {
            taps.source.push_back(static_cast<std::uint32_t>(Under(d, source, target)));
            taps.weight.push_back(1);
            continue;
        }
        const std::uint64_t begin = d * source, end = begin + source;  // in units of 1 / target
        for (std::uint64_t s = begin / target; s * target < end; ++s) {
            const std::uint64_t overlap = std::min(end, (s + 1) * target) - std::max(begin, s * target);
            taps.source.push_back(static_cast<std::uint32_t>(s));
            taps.weight.push_back(overlap);
        }
    }
    taps.start.push_back(static_cast<std::uint32_t>(taps.source.size()));
    return taps;
}

// Smooth scaling: the visible target as 32-bit pixels, each the area average of the
// turned picture's pixels it covers along the directions in which the picture is
// reduced (and the pixel under its centre along one it is enlarged in).
void AverageVisible(const SourceDib& src, PixelTurn turn, TurnedSize shown, std::uint64_t firstColumn,
                    std::uint64_t firstRow, std::uint64_t destWidth, std::uint64_t destHeight, std::uint64_t outWidth,
                    std::uint64_t outHeight, std::uint8_t* out, std::uint64_t outStride) {
    const auto storedRow = [&src](std::uint64_t row) { return StoredRowOf(src, row); };
    const Taps across = MakeTaps(firstColumn, outWidth, shown.width, destWidth);
    const Taps down = MakeTaps(firstRow, outHeight, shown.height, destHeight);
    // Where a shown column and a shown row lie in the stored picture: along a stored row
    // and down its columns, or, for a turn that exchanges the sides, the other way.
    auto storedAlongU = [&](std::uint32_t u) {
        const StoredPixel p = StoredPixelOf(turn, src.width, src.height, u, 0);
        return turn.transpose ? p.row : p.column;
    };
    auto storedAlongV = [&](std::uint32_t v) {
        const StoredPixel p = StoredPixelOf(turn, src.width, src.height, 0, v);
        return turn.transpose ? p.column : p.row;
    };
    std::vector<std::uint64_t> alongU(across.source.size());
    for (std::size_t i = 0; i < alongU.size(); ++i) alongU[i] = storedAlongU(across.source[i]);
    std::vector<const std::uint8_t*> rowsU;  // the stored row of each tap across, when turned
    if (turn.transpose) {
        rowsU.resize(alongU.size());
        for (std::size_t i = 0; i < alongU.size(); ++i) rowsU[i] = storedRow(alongU[i]);
    }

    const PixelColours colours(src);
    const std::size_t width = static_cast<std::size_t>(outWidth);
    std::vector<std::uint64_t> rowSum(3 * width), sum(3 * width);
    const std::uint64_t total = across.total * down.total;
    for (std::uint64_t y = 0; y < outHeight; ++y) {
        std::fill(sum.begin(), sum.end(), 0);
        for (std::uint32_t t = down.start[y]; t < down.start[y + 1]; ++t) {
            const std::uint64_t v = storedAlongV(down.source[t]);
            const std::uint8_t* row = turn.transpose ? nullptr : storedRow(v);
            std::fill(rowSum.begin(), rowSum.end(), 0);
            for (std::size_t x = 0; x < width; ++x) {
                std::uint64_t* acc = &rowSum[3 * x];
                for (std::uint32_t i = across.start[x]; i < across.start[x + 1]; ++i) {
                    std::uint32_t bgr[3];
                    if (turn.transpose)
                        colours.Bgr(rowsU[i], v, bgr);
                    else
                        colours.Bgr(row, alongU[i], bgr);
                    const std::uint64_t w = across.weight[i];
                    acc[0] += bgr[0] * w, acc[1] += bgr[1] * w, acc[2] += bgr[2] * w;
                }
            }
            const std::uint64_t w = down.weight[t];
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += rowSum[i] * w;
        }
        std::uint8_t* pixel = out + outStride * y;
        for (std::size_t x = 0; x < width; ++x, pixel += 4) {
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>((sum[3 * x + c] + total / 2) / total);
            pixel[3] = 0;
        }
    }
}

}  // namespace

void StretchDib(HDC dc, const RECT& dest, const DibView& dib, const DrawOptions& options) {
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

    // The turned picture's size; its pixel (u, v) is the stored one StoredPixelOf names.
    const PixelTurn turn = dib.turn;
    const TurnedSize shown = ShownSize(turn, src.width, src.height);
    // Smooth scaling averages wherever the picture is reduced, into 32-bit pixels.
    const bool average = options.smoothing && (shown.width > static_cast<std::uint64_t>(destWidth) ||
                                               shown.height > static_cast<std::uint64_t>(destHeight));
    // 16-bit and bit-field pixels are widened here, by the rule the average uses
    // (WidenChannel), not left to GDI, whose rule for narrow masks is its own: a
    // picture shows the same colours plain and averaged.
    const bool widen = !average && (src.bitFields || src.bitsPerPixel == 16);

    // The sampled picture: 24-bit pixels widened to 32 bits, 1- and 4-bit indexes to
    // 8 bits, 16-bit and bit-field pixels to plain 32-bit ones, 32-bit and 8-bit ones
    // kept with their colour table.
    const unsigned outBits = average || widen || src.bitsPerPixel == 24 ? 32 : std::max(src.bitsPerPixel, 8u);
    const std::uint64_t outStride = base::DibRowStride(outWidth, outBits);
    std::vector<std::uint8_t>& out = Scratch();
    if (out.size() < outStride * outHeight) out.resize(static_cast<std::size_t>(outStride * outHeight));
    const auto storedRow = [&src](std::uint64_t row) { return StoredRowOf(src, row); };
    const std::uint64_t firstColumn = static_cast<std::uint64_t>(left - dest.left);
    const std::uint64_t firstRow = static_cast<std::uint64_t>(top - dest.top);
    const auto shownColumn = [&](std::uint64_t x) {
        return Under(firstColumn + x, shown.width, static_cast<std::uint64_t>(destWidth));
    };
    const auto shownRow = [&](std::uint64_t y) {
        return Under(firstRow + y, shown.height, static_cast<std::uint64_t>(destHeight));
    };
    if (average) {
        AverageVisible(src, turn, shown, firstColumn, firstRow, static_cast<std::uint64_t>(destWidth),
                       static_cast<std::uint64_t>(destHeight), outWidth, outHeight, out.data(), outStride);
        src.bitFields = false;  // what goes to GDI: plain 32-bit pixels
        src.tableEntries = 0;
    } else if (widen) {
        const PixelColours colours(src);
        auto put = [](std::uint8_t* pixel, const std::uint32_t bgr[3]) {
            pixel[0] = static_cast<std::uint8_t>(bgr[0]);
            pixel[1] = static_cast<std::uint8_t>(bgr[1]);
            pixel[2] = static_cast<std::uint8_t>(bgr[2]);
            pixel[3] = 0;
        };
        std::uint32_t bgr[3];
        if (!turn.transpose) {
            std::vector<std::uint64_t> column(static_cast<std::size_t>(outWidth));
            for (std::uint64_t x = 0; x < outWidth; ++x)
                column[x] = StoredPixelOf(turn, src.width, src.height, shownColumn(x), 0).column;
            for (std::uint64_t y = 0; y < outHeight; ++y) {
                const std::uint8_t* row = storedRow(StoredPixelOf(turn, src.width, src.height, 0, shownRow(y)).row);
                std::uint8_t* pixel = out.data() + outStride * y;
                for (std::uint64_t x = 0; x < outWidth; ++x, pixel += 4) {
                    colours.Bgr(row, column[x], bgr);
                    put(pixel, bgr);
                }
            }
        } else {
            std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(outWidth));
            for (std::uint64_t x = 0; x < outWidth; ++x)
                rows[x] = storedRow(StoredPixelOf(turn, src.width, src.height, shownColumn(x), 0).row);
            for (std::uint64_t y = 0; y < outHeight; ++y) {
                const std::uint64_t column = StoredPixelOf(turn, src.width, src.height, 0, shownRow(y)).column;
                std::uint8_t* pixel = out.data() + outStride * y;
                for (std::uint64_t x = 0; x < outWidth; ++x, pixel += 4) {
                    colours.Bgr(rows[x], column, bgr);
                    put(pixel, bgr);
                }
            }
        }
        src.bitFields = false;
    } else if (!turn.transpose) {
        std::vector<std::uint32_t> column(static_cast<std::size_t>(outWidth));
        for (std::uint64_t x = 0; x < outWidth; ++x)
            column[x] =
                static_cast<std::uint32_t>(StoredPixelOf(turn, src.width, src.height, shownColumn(x), 0).column);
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
    const std::vector<std::uint8_t> infoBytes = DibInfoBytes(
        header, src.bitFields ? std::span<const std::uint32_t>(src.masks) : std::span<const std::uint32_t>(),
        std::span<const RGBQUAD>(src.table, src.tableEntries));
    const auto* info = reinterpret_cast<const BITMAPINFO*>(infoBytes.data());
    const int x = static_cast<int>(left), y = static_cast<int>(top);
    const int w = static_cast<int>(outWidth), h = static_cast<int>(outHeight);

    // A picture deeper than a palette screen is halftoned there, by GDI, 1:1.
    const int screenBits = options.screenBits;
    if (screenBits <= 8 && static_cast<int>(std::max(src.bitsPerPixel, outBits)) > screenBits) {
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

bool SmoothedCopy::Make(const RECT& dest, const DibView& dib, const DrawOptions& options) {
    const long long width = static_cast<long long>(dest.right) - dest.left;
    const long long height = static_cast<long long>(dest.bottom) - dest.top;
    SourceDib src;
    if (!options.smoothing || !Keeps(width, height) || dib.Empty() || !Describe(dib, src)) return false;
    const TurnedSize shown = ShownSize(dib.turn, src.width, src.height);
    // Enlarged both ways: nothing to average.
    if (shown.width <= static_cast<std::uint64_t>(width) && shown.height <= static_cast<std::uint64_t>(height))
        return false;
    if (width != width_ || height != height_) {
        const BITMAPINFO info = base::TopDown32BitInfo(static_cast<int>(width), static_cast<int>(height));
        const auto* header = reinterpret_cast<const std::uint8_t*>(&info.bmiHeader);
        info_.assign(header, header + sizeof info.bmiHeader);
        bits_.resize(static_cast<std::size_t>(4 * width * height));
        const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
        AverageVisible(src, dib.turn, shown, 0, 0, w, h, w, h, bits_.data(), 4 * w);
        width_ = width;
        height_ = height;
    }
    return true;
}

void SmoothedCopy::Draw(HDC dc, const RECT& dest, const DibView& dib, const DrawOptions& options) {
    if (Make(dest, dib, options))
        StretchDib(dc, dest, DibView(info_, bits_), options);  // one to one
    else
        StretchDib(dc, dest, dib, options);
}

void SmoothedCopy::Prepare(const RECT& dest, const DibView& dib, const DrawOptions& options) {
    Make(dest, dib, options);
}

}  // namespace graphics
