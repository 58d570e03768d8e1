// BMP reading and writing. The reader trusts nothing in the file: every size,
// offset and count is checked against the bytes at hand in 64-bit arithmetic before
// it is used, and any doubt ends in "Bitmap image is not valid".
#include "graphics/bitmap.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "base/dib.h"
#include "graphics/pixel_budget.h"

namespace graphics {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaskBytes = 12;  // red, green, blue
// Room for the headers, masks and colour table of any BMP file, with space to spare.
constexpr std::uint64_t kMaxBmpHeaderBytes = 64 * 1024;

[[noreturn]] void Invalid() { throw InvalidPictureError(kInvalidBitmapMessage); }

// Little-endian reads that refuse to leave the buffer.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const { return size_; }
    bool Has(std::uint64_t offset, std::uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    std::uint8_t U8(std::uint64_t offset) const {
        if (!Has(offset, 1)) Invalid();
        return data_[offset];
    }
    std::uint16_t U16(std::uint64_t offset) const {
        if (!Has(offset, 2)) Invalid();
        return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    std::uint32_t U32(std::uint64_t offset) const {
        if (!Has(offset, 4)) Invalid();
        return static_cast<std::uint32_t>(data_[offset]) | static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
               static_cast<std::uint32_t>(data_[offset + 2]) << 16 |
               static_cast<std::uint32_t>(data_[offset + 3]) << 24;
    }
    std::int32_t I32(std::uint64_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    const std::uint8_t* At(std::uint64_t offset, std::uint64_t count) const {
        if (!Has(offset, count)) Invalid();
        return data_ + offset;
    }

private:
    const std::uint8_t* data_;
    std::uint64_t size_;
};

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

bool SupportedDepth(unsigned bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// Bytes per row, rows padded to 4 bytes. width ≤ 2^31 and bpp ≤ 32 cannot overflow.
std::uint64_t RowStride(std::uint64_t width, unsigned bpp) { return base::DibRowStride(width, bpp); }

// Bit-field masks GDI can use: inside the pixel, each one a single run of bits,
// no two sharing a bit, not all empty.
bool UsableMasks(const std::array<std::uint32_t, 3>& masks, unsigned bpp) {
    const std::uint64_t pixelBits = bpp == 32 ? 0xFFFFFFFFull : (1ull << bpp) - 1;
    std::uint32_t seen = 0;
    for (std::uint32_t mask : masks) {
        if (mask & ~pixelBits) return false;
        if (mask & seen) return false;
        seen |= mask;
        if (mask != 0) {
            const std::uint32_t run = mask >> std::countr_zero(mask);
            if ((run & (run + 1)) != 0) return false;
        }
    }
    return seen != 0;
}

// The fields of either header kind, widened.
struct HeaderFields {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: top-down rows
    unsigned planes = 0;
    unsigned bpp = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::array<std::uint32_t, 3> masks{};
};

HeaderFields ReadHeader(const Bytes& file) {
    HeaderFields h;
    h.size = file.U32(kFileHeaderSize);
    const std::uint32_t s = h.size;
    if (s != kCoreHeaderSize && s != 40 && s != 52 && s != 56 && s != 108 && s != 124) Invalid();
    if (!file.Has(kFileHeaderSize, s)) Invalid();
    const std::uint64_t base = kFileHeaderSize;
    if (s == kCoreHeaderSize) {
        h.width = file.U16(base + 4);
        h.height = file.U16(base + 6);
        h.planes = file.U16(base + 8);
        h.bpp = file.U16(base + 10);
        if (h.bpp == 16 || h.bpp == 32) Invalid();  // the core header knows no such depths
        return h;
    }
    h.width = file.I32(base + 4);
    h.height = file.I32(base + 8);
    h.planes = file.U16(base + 12);
    h.bpp = file.U16(base + 14);
    h.compression = file.U32(base + 16);
    h.sizeImage = file.U32(base + 20);
    h.xPelsPerMeter = file.I32(base + 24);
    h.yPelsPerMeter = file.I32(base + 28);
    h.clrUsed = file.U32(base + 32);
    if (s >= 52) {
        for (int i = 0; i < 3; ++i) h.masks[i] = file.U32(base + 40 + 4 * i);
    } else if (h.compression == BI_BITFIELDS) {
        // After a 40-byte header the masks follow it.
        for (int i = 0; i < 3; ++i) h.masks[i] = file.U32(base + s + 4 * i);
    }
    return h;
}

// Sets pixel x of a row to a palette index, at 4 or 8 bits per pixel.
void SetIndex(std::uint8_t* row, std::uint64_t x, unsigned bpp, std::uint8_t index) {
    if (bpp == 8) {
        row[x] = index;
    } else if (x % 2 == 0) {
        row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & 0x0F) | (index << 4));
    } else {
        row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & 0xF0) | (index & 0x0F));
    }
}

// Decodes RLE8 or RLE4 data into bottom-up rows. Pixels the data skips (deltas,
// early ends of line or of the picture) keep index 0. A run that leaves its row or
// the picture, or data that ends inside a code, is invalid; data that ends between
// codes ends the picture.
void DecodeRle(const Bytes& data, unsigned bpp, std::uint64_t width, std::uint64_t height, std::uint64_t stride,
               std::vector<std::uint8_t>& bits) {
    std::uint64_t x = 0, y = 0, p = 0;
    auto put = [&](std::uint8_t index) { SetIndex(bits.data() + y * stride, x++, bpp, index); };
    auto room = [&](std::uint64_t count) {
        if (y >= height || count > width - x) Invalid();
    };
    while (p < data.Size()) {
        const std::uint8_t count = data.U8(p);
        const std::uint8_t value = data.U8(p + 1);
        p += 2;
        if (count > 0) {
            room(count);
            for (unsigned i = 0; i < count; ++i) {
                put(bpp == 8 ? value : static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F));
            }
            continue;
        }
        if (value == 0) {  // end of line
            if (y >= height) Invalid();
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return;
        } else if (value == 2) {  // delta: right and up
            const std::uint8_t dx = data.U8(p);
            const std::uint8_t dy = data.U8(p + 1);
            p += 2;
            if (dx > width - x || dy > height - y) Invalid();
            x += dx;
            y += dy;
        } else {  // absolute: `value` pixels follow, padded to a 16-bit boundary
            const std::uint64_t bytes = bpp == 8 ? value : (value + 1u) / 2;
            const std::uint8_t* run = data.At(p, bytes + bytes % 2);
            p += bytes + bytes % 2;
            room(value);
            for (unsigned i = 0; i < value; ++i) {
                put(bpp == 8 ? run[i] : static_cast<std::uint8_t>(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0x0F));
            }
        }
    }
}

// Where the colour table of a normal-form DIB starts and how many entries it has.
struct TableSpan {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
};

TableSpan ColorTableSpan(const BITMAPINFOHEADER& h) {
    TableSpan span;
    span.offset = h.biSize + (h.biCompression == BI_BITFIELDS && h.biSize == kInfoHeaderSize ? kMaskBytes : 0);
    if (h.biBitCount <= 8) span.count = h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount;
    return span;
}

}  // namespace

Bitmap::Bitmap(Dib dib) : dib_(std::move(dib)) {
    if (dib_.info.size() < sizeof(BITMAPINFOHEADER)) Invalid();
}

std::unique_ptr<Bitmap> Bitmap::FromBytes(const std::vector<std::uint8_t>& bytes) {
    const Bytes file(bytes.data(), bytes.size());
    if (file.Size() < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') Invalid();
    const std::uint64_t offBits = file.U32(10);
    const HeaderFields h = ReadHeader(file);
    const bool core = h.size == kCoreHeaderSize;

    if (h.planes != 1 || !SupportedDepth(h.bpp)) Invalid();
    if (h.width <= 0 || h.height == 0) Invalid();
    const bool topDown = h.height < 0;
    const std::uint64_t width = static_cast<std::uint64_t>(h.width);
    const std::uint64_t height = static_cast<std::uint64_t>(topDown ? -h.height : h.height);
    if (height > INT32_MAX) Invalid();

    switch (h.compression) {
        case BI_RGB:
            break;
        case BI_RLE8:
        case BI_RLE4:
            if (topDown || h.bpp != (h.compression == BI_RLE8 ? 8u : 4u)) Invalid();
            break;
        case BI_BITFIELDS:
            if ((h.bpp != 16 && h.bpp != 32) || !UsableMasks(h.masks, h.bpp)) Invalid();
            break;
        default:  // JPEG, PNG and whatever else
            Invalid();
    }

    // Colour table: right after the header (and the masks a 40-byte header is
    // followed by), ending at the latest where the pixels begin.
    std::uint64_t tableOffset = kFileHeaderSize + h.size;
    if (h.compression == BI_BITFIELDS && h.size == kInfoHeaderSize) tableOffset += kMaskBytes;
    std::uint64_t tableCount = h.clrUsed;
    if (h.bpp <= 8) {
        const std::uint64_t full = 1ull << h.bpp;
        if (tableCount > full) Invalid();
        if (tableCount == 0) tableCount = full;
    }
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t tableEnd = tableOffset + tableCount * entrySize;  // ≤ 2^32 * 4 + small
    if (tableEnd > offBits || offBits > file.Size()) Invalid();

    // Pixel data.
    if (!FitsPixelBudget(width, height, h.bpp)) Invalid();
    const std::uint64_t stride = RowStride(width, h.bpp);
    const std::uint64_t pixelBytes = stride * height;
    std::vector<std::uint8_t> bits;
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        const std::uint64_t available = file.Size() - offBits;
        if (h.sizeImage > available) Invalid();
        const std::uint64_t length = h.sizeImage ? h.sizeImage : available;
        bits.resize(static_cast<std::size_t>(pixelBytes));
        DecodeRle(Bytes(file.At(offBits, length), length), h.bpp, width, height, stride, bits);
    } else {
        const std::uint8_t* rows = file.At(offBits, pixelBytes);
        bits.resize(static_cast<std::size_t>(pixelBytes));
        for (std::uint64_t r = 0; r < height; ++r) {
            const std::uint64_t target = topDown ? height - 1 - r : r;
            std::memcpy(bits.data() + target * stride, rows + r * stride, static_cast<std::size_t>(stride));
        }
    }

    // The normal form: a 40-byte header, masks for bit fields, RGBQUAD entries.
    const bool bitFields = h.compression == BI_BITFIELDS;
    const std::uint64_t keptEntries = h.bpp <= 8 ? tableCount : 0;
    BITMAPINFOHEADER out{};
    out.biSize = kInfoHeaderSize;
    out.biWidth = static_cast<LONG>(width);
    out.biHeight = static_cast<LONG>(height);
    out.biPlanes = 1;
    out.biBitCount = static_cast<WORD>(h.bpp);
    out.biCompression = bitFields ? BI_BITFIELDS : BI_RGB;
    out.biSizeImage = static_cast<DWORD>(pixelBytes);
    out.biXPelsPerMeter = h.xPelsPerMeter;
    out.biYPelsPerMeter = h.yPelsPerMeter;
    out.biClrUsed = static_cast<DWORD>(keptEntries);

    Dib dib;
    dib.info.resize(kInfoHeaderSize);
    std::memcpy(dib.info.data(), &out, kInfoHeaderSize);
    if (bitFields) {
        for (std::uint32_t mask : h.masks) Put32(dib.info, mask);
    }
    for (std::uint64_t i = 0; i < keptEntries; ++i) {
        const std::uint8_t* entry = file.At(tableOffset + i * entrySize, entrySize);
        dib.info.insert(dib.info.end(), {entry[0], entry[1], entry[2], 0});
    }
    dib.bits = std::move(bits);
    return std::make_unique<Bitmap>(std::move(dib));
}

std::unique_ptr<Bitmap> Bitmap::LoadFromFile(const std::string& path) {
    // A BMP within the pixel budget ends well before this: its pixel data, at most the
    // budget, after headers and a colour table of a few kilobytes. A longer file is
    // read only so far.
    return FromBytes(ReadFileStart(path, kPixelBudgetBytes + kMaxBmpHeaderBytes));
}

const BITMAPINFOHEADER& Bitmap::Header() const { return dib_.Info()->bmiHeader; }

int Bitmap::Width() const { return Header().biWidth; }

int Bitmap::Height() const { return std::abs(Header().biHeight); }

void Bitmap::Draw(HDC dc, const RECT& dest) { StretchDib(dc, dest, dib_); }

int Bitmap::BitsPerPixel() const { return Header().biBitCount; }

DWORD Bitmap::Compression() const { return Header().biCompression; }

std::array<DWORD, 3> Bitmap::BitMasks() const {
    std::array<DWORD, 3> masks{};
    const BITMAPINFOHEADER& h = Header();
    if (h.biCompression != BI_BITFIELDS) return masks;
    // After a 40-byte header or inside a larger one: at offset 40 either way.
    const std::uint64_t offset = kInfoHeaderSize;
    if (offset + kMaskBytes <= dib_.info.size()) std::memcpy(masks.data(), dib_.info.data() + offset, kMaskBytes);
    return masks;
}

std::vector<RGBQUAD> Bitmap::ColorTable() const {
    const TableSpan span = ColorTableSpan(Header());
    std::vector<RGBQUAD> table;
    if (span.offset > dib_.info.size()) return table;
    const std::uint64_t count = std::min<std::uint64_t>(span.count, (dib_.info.size() - span.offset) / 4);
    table.resize(static_cast<std::size_t>(count));
    if (count) std::memcpy(table.data(), dib_.info.data() + span.offset, static_cast<std::size_t>(count * 4));
    return table;
}

namespace {

// What the headers of a BMP file for a DIB say, checked.
struct BmpFileLayout {
    BITMAPINFOHEADER header{};
    bool topDown = false;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t stride = 0;
    std::uint64_t pixelBytes = 0;
};

BmpFileLayout LayoutFor(std::span<const std::uint8_t> info) {
    BmpFileLayout layout;
    BITMAPINFOHEADER& h = layout.header;
    if (info.size() < kInfoHeaderSize) Invalid();
    std::memcpy(&h, info.data(), kInfoHeaderSize);
    if (h.biSize < kInfoHeaderSize || h.biSize > info.size()) Invalid();
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG_MIN || !SupportedDepth(h.biBitCount)) Invalid();
    const bool bitFields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !bitFields) Invalid();
    if (bitFields && h.biBitCount != 16 && h.biBitCount != 32) Invalid();

    layout.topDown = h.biHeight < 0;
    layout.width = static_cast<std::uint64_t>(h.biWidth);
    layout.height = static_cast<std::uint64_t>(layout.topDown ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight);
    if (!FitsPixelBudget(layout.width, layout.height, h.biBitCount)) Invalid();
    layout.stride = RowStride(layout.width, h.biBitCount);
    layout.pixelBytes = layout.stride * layout.height;
    return layout;
}

}  // namespace

std::vector<std::uint8_t> EncodeBmpHeaders(std::span<const std::uint8_t> info) {
    const BmpFileLayout layout = LayoutFor(info);
    const BITMAPINFOHEADER& h = layout.header;
    const bool bitFields = h.biCompression == BI_BITFIELDS;

    // Masks sit after a 40-byte header, or inside a larger one.
    const std::uint64_t maskOffset = kInfoHeaderSize;
    if (bitFields && maskOffset + kMaskBytes > info.size()) Invalid();
    const TableSpan span = ColorTableSpan(h);
    if (span.count > 256 || span.offset + span.count * 4 > info.size()) Invalid();

    const std::uint64_t offBits = kFileHeaderSize + kInfoHeaderSize + (bitFields ? kMaskBytes : 0) + span.count * 4;
    const std::uint64_t fileSize = offBits + layout.pixelBytes;
    if (fileSize > 0xFFFFFFFFull) Invalid();

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(offBits));
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<std::uint32_t>(fileSize));
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, static_cast<std::uint32_t>(offBits));

    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(layout.width));
    Put32(out, static_cast<std::uint32_t>(layout.height));
    Put16(out, 1);
    Put16(out, h.biBitCount);
    Put32(out, bitFields ? BI_BITFIELDS : BI_RGB);
    Put32(out, static_cast<std::uint32_t>(layout.pixelBytes));
    Put32(out, static_cast<std::uint32_t>(h.biXPelsPerMeter));
    Put32(out, static_cast<std::uint32_t>(h.biYPelsPerMeter));
    Put32(out, static_cast<std::uint32_t>(span.count));
    Put32(out, 0);

    if (bitFields) out.insert(out.end(), info.begin() + maskOffset, info.begin() + maskOffset + kMaskBytes);
    for (std::uint64_t i = 0; i < span.count; ++i) {
        const std::uint8_t* entry = info.data() + span.offset + i * 4;
        out.insert(out.end(), {entry[0], entry[1], entry[2], 0});
    }
    return out;
}

std::vector<std::uint8_t> EncodeBmp(const Dib& dib) {
    std::vector<std::uint8_t> out = EncodeBmpHeaders(dib.info);
    const BmpFileLayout layout = LayoutFor(dib.info);
    if (dib.bits.size() < layout.pixelBytes) Invalid();
    const std::uint64_t width = layout.width;
    const std::uint64_t height = layout.height;
    const std::uint64_t stride = layout.stride;
    const bool topDown = layout.topDown;
    const BITMAPINFOHEADER& h = layout.header;
    out.reserve(static_cast<std::size_t>(out.size() + layout.pixelBytes));
    // Pixels of each row, then its padding as zero bytes whatever the DIB holds there.
    const std::uint64_t used = (width * h.biBitCount + 7) / 8;
    for (std::uint64_t r = 0; r < height; ++r) {
        const std::uint64_t source = topDown ? height - 1 - r : r;
        const std::uint8_t* row = dib.bits.data() + source * stride;
        out.insert(out.end(), row, row + used);
        out.insert(out.end(), static_cast<std::size_t>(stride - used), std::uint8_t{0});
    }
    return out;
}

}  // namespace graphics
