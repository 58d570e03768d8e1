// The BMP reader trusts nothing in the file: every size, offset and count is checked
// against the bytes at hand in 64-bit arithmetic before it is used, and any doubt
// ends in "Bitmap image is not valid".
#include "graphics/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "graphics/picture_error.h"

namespace graphics {
namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;

// Little-endian reads that refuse to leave the buffer.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const { return size_; }
    bool Has(std::uint64_t offset, std::uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    std::uint8_t U8(std::uint64_t offset) const {
        if (!Has(offset, 1)) ThrowInvalidBitmap();
        return data_[offset];
    }
    std::uint16_t U16(std::uint64_t offset) const {
        if (!Has(offset, 2)) ThrowInvalidBitmap();
        return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    std::uint32_t U32(std::uint64_t offset) const {
        if (!Has(offset, 4)) ThrowInvalidBitmap();
        return static_cast<std::uint32_t>(data_[offset]) | static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
               static_cast<std::uint32_t>(data_[offset + 2]) << 16 |
               static_cast<std::uint32_t>(data_[offset + 3]) << 24;
    }
    std::int32_t I32(std::uint64_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    const std::uint8_t* At(std::uint64_t offset, std::uint64_t count) const {
        if (!Has(offset, count)) ThrowInvalidBitmap();
        return data_ + offset;
    }

private:
    const std::uint8_t* data_;
    std::uint64_t size_;
};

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
            const std::uint64_t run = mask >> std::countr_zero(mask);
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
    std::uint32_t compression = kBmpRgb;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::array<std::uint32_t, 3> masks{};
};

HeaderFields ReadHeader(const Bytes& file) {
    HeaderFields h;
    h.size = file.U32(kBmpFileHeaderSize);
    const std::uint32_t s = h.size;
    if (s != kCoreHeaderSize && s != 40 && s != 52 && s != 56 && s != 108 && s != 124) ThrowInvalidBitmap();
    if (!file.Has(kBmpFileHeaderSize, s)) ThrowInvalidBitmap();
    const std::uint64_t base = kBmpFileHeaderSize;
    if (s == kCoreHeaderSize) {
        h.width = file.U16(base + 4);
        h.height = file.U16(base + 6);
        h.planes = file.U16(base + 8);
        h.bpp = file.U16(base + 10);
        if (h.bpp == 16 || h.bpp == 32) ThrowInvalidBitmap();  // the core header knows no such depths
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
    if (s > kBmpInfoHeaderSize || h.compression == kBmpBitFields)
        for (int i = 0; i < 3; ++i) h.masks[i] = file.U32(base + kBmpMasksOffset + 4 * i);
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
// early ends of line or of the picture) keep index 0. A run that goes on past the end
// of its row is cut there: encoders that pad each row to 4 bytes before compressing it
// write runs over the padding, and the system draws such a file with the row's own
// pixels. The pixels of a run past the row's end are dropped, never carried into the
// next row; the position stays at the row's end until an end of line or a delta. A
// run above the top row, a delta that leaves the picture, or data that ends inside a
// code is invalid; data that ends between codes ends the picture.
void DecodeRle(const Bytes& data, unsigned bpp, std::uint64_t width, std::uint64_t height, std::uint64_t stride,
               std::vector<std::uint8_t>& bits) {
    std::uint64_t x = 0, y = 0, p = 0;
    auto put = [&](std::uint8_t index) { SetIndex(bits.data() + y * stride, x++, bpp, index); };
    // The pixels of a run of `count` that fall inside the row.
    auto inRow = [&](std::uint64_t count) -> unsigned {
        if (y >= height) ThrowInvalidBitmap();
        return static_cast<unsigned>(std::min(count, width - x));
    };
    while (p < data.Size()) {
        const std::uint8_t count = data.U8(p);
        const std::uint8_t value = data.U8(p + 1);
        p += 2;
        if (count > 0) {
            const unsigned shown = inRow(count);
            for (unsigned i = 0; i < shown; ++i) {
                put(bpp == 8 ? value : static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F));
            }
            continue;
        }
        if (value == 0) {  // end of line
            if (y >= height) ThrowInvalidBitmap();
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return;
        } else if (value == 2) {  // delta: right and up
            const std::uint8_t dx = data.U8(p);
            const std::uint8_t dy = data.U8(p + 1);
            p += 2;
            if (dx > width - x || dy > height - y) ThrowInvalidBitmap();
            x += dx;
            y += dy;
        } else {  // absolute: `value` pixels follow, padded to a 16-bit boundary
            const std::uint64_t bytes = bpp == 8 ? value : (value + 1u) / 2;
            const std::uint8_t* run = data.At(p, bytes + bytes % 2);
            p += bytes + bytes % 2;
            const unsigned shown = inRow(value);
            for (unsigned i = 0; i < shown; ++i) {
                put(bpp == 8 ? run[i] : static_cast<std::uint8_t>(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0x0F));
            }
        }
    }
}

}  // namespace

void ThrowInvalidBitmap() { throw InvalidPictureError(kInvalidBitmapMessage); }

bool BmpDepthSupported(unsigned bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

namespace {

// A file held in memory.
class MemorySource : public BmpSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool Read(std::uint64_t offset, std::uint8_t* out, std::uint64_t count) override {
        if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
        if (count > 0) std::memcpy(out, bytes_.data() + offset, static_cast<std::size_t>(count));
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// Reads count bytes at offset of the file into out, or the file is not valid.
void ReadExactly(BmpSource& file, std::uint64_t offset, std::uint8_t* out, std::uint64_t count) {
    if (offset > file.Size() || count > file.Size() - offset || !file.Read(offset, out, count)) ThrowInvalidBitmap();
}

// Turns rows stored top row first into bottom row first, in place.
void ReverseRows(std::vector<std::uint8_t>& pixels, std::uint64_t stride, std::uint64_t height) {
    for (std::uint64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * stride),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * stride),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * stride));
}

}  // namespace

BmpImage ReadBmp(BmpSource& source, const PixelBudget& budget) {
    // The headers and the colour table lie in the first kBmpHeadBytes of any file; every
    // check of them works on those bytes, every offset is checked against the whole size.
    const std::uint64_t size = source.Size();
    std::vector<std::uint8_t> headBytes(static_cast<std::size_t>(std::min(size, kBmpHeadBytes)));
    ReadExactly(source, 0, headBytes.data(), headBytes.size());
    const Bytes file(headBytes.data(), headBytes.size());
    if (size < kBmpFileHeaderSize + 4 || headBytes[0] != 'B' || headBytes[1] != 'M') ThrowInvalidBitmap();
    const std::uint64_t offBits = file.U32(10);
    const HeaderFields h = ReadHeader(file);
    const bool core = h.size == kCoreHeaderSize;

    if (h.planes != 1 || !BmpDepthSupported(h.bpp)) ThrowInvalidBitmap();
    if (h.width <= 0 || h.height == 0) ThrowInvalidBitmap();
    const bool topDown = h.height < 0;
    const std::uint64_t width = static_cast<std::uint64_t>(h.width);
    const std::uint64_t height = static_cast<std::uint64_t>(topDown ? -h.height : h.height);
    if (height > INT32_MAX) ThrowInvalidBitmap();

    switch (h.compression) {
    case kBmpRgb: break;
    case kBmpRle8:
    case kBmpRle4:
        if (topDown || h.bpp != (h.compression == kBmpRle8 ? 8u : 4u)) ThrowInvalidBitmap();
        break;
    case kBmpBitFields:
        if ((h.bpp != 16 && h.bpp != 32) || !UsableMasks(h.masks, h.bpp)) ThrowInvalidBitmap();
        break;
    default:  // JPEG, PNG and whatever else
        ThrowInvalidBitmap();
    }

    // Colour table: right after the header (and the masks a 40-byte header is
    // followed by), ending at the latest where the pixels begin.
    const std::uint64_t tableOffset = kBmpFileHeaderSize + BmpTableOffset(h.size, h.compression == kBmpBitFields);
    std::uint64_t tableCount = h.clrUsed;
    if (h.bpp <= 8) {
        const std::uint64_t full = 1ull << h.bpp;
        if (tableCount > full) ThrowInvalidBitmap();
        if (tableCount == 0) tableCount = full;
    }
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t tableEnd = tableOffset + tableCount * entrySize;  // ≤ 2^32 * 4 + small
    if (tableEnd > offBits || offBits > size) ThrowInvalidBitmap();

    BmpImage image;
    if (h.bpp <= 8) {
        // Inside the head: at most 256 entries after at most 124 header bytes.
        image.colours.resize(static_cast<std::size_t>(tableCount));
        for (std::uint64_t i = 0; i < tableCount; ++i) {
            const std::uint8_t* entry = file.At(tableOffset + i * entrySize, entrySize);
            image.colours[static_cast<std::size_t>(i)] = BmpColour{entry[0], entry[1], entry[2]};
        }
    }

    // Pixel data: only now, and only what the headers promise.
    if (!FitsPixelBudget(width, height, h.bpp, budget)) ThrowInvalidBitmap();
    const std::uint64_t stride = base::DibRowStride(width, h.bpp);
    const std::uint64_t pixelBytes = stride * height;
    if (h.compression == kBmpRle8 || h.compression == kBmpRle4) {
        const std::uint64_t available = size - offBits;
        if (h.sizeImage > available) ThrowInvalidBitmap();
        const std::uint64_t length = h.sizeImage ? h.sizeImage : available;
        std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
        ReadExactly(source, offBits, data.data(), length);
        image.pixels.resize(static_cast<std::size_t>(pixelBytes));
        DecodeRle(Bytes(data.data(), length), h.bpp, width, height, stride, image.pixels);
    } else {
        // The rows go straight into the picture: one copy of the pixels, never two.
        if (pixelBytes > size - offBits) ThrowInvalidBitmap();
        image.pixels.resize(static_cast<std::size_t>(pixelBytes));
        ReadExactly(source, offBits, image.pixels.data(), pixelBytes);
        if (topDown) ReverseRows(image.pixels, stride, height);
    }

    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.bitsPerPixel = h.bpp;
    image.bitFields = h.compression == kBmpBitFields;
    if (image.bitFields) image.masks = h.masks;
    image.xPelsPerMeter = h.xPelsPerMeter;
    image.yPelsPerMeter = h.yPelsPerMeter;
    return image;
}

BmpImage ReadBmp(std::span<const std::uint8_t> bytes, const PixelBudget& budget) {
    MemorySource source(bytes);
    return ReadBmp(source, budget);
}

}  // namespace graphics
