// The bitmap picture over the BMP reader, and the BMP writer.
#include "graphics/bitmap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "graphics/pixel_budget.h"

namespace graphics {
namespace {

// Room for the headers, masks and colour table of any BMP file, with space to spare.
constexpr std::uint64_t kMaxBmpHeaderBytes = 64 * 1024;

// A BMP file where it lies, seen no further than its first `limit` bytes.
class FileSource : public BmpSource {
public:
    FileSource(ReadOnlyFile& file, std::uint64_t limit) : file_(file), size_(std::min(file.Size(), limit)) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, std::uint8_t* out, std::uint64_t count) override {
        return file_.ReadAt(offset, out, count);
    }

private:
    ReadOnlyFile& file_;
    std::uint64_t size_;
};

[[noreturn]] void Invalid() { throw InvalidPictureError(kInvalidBitmapMessage); }

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Where the colour table of a normal-form DIB starts and how many entries it has.
struct TableSpan {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
};

TableSpan ColorTableSpan(const BITMAPINFOHEADER& h) {
    TableSpan span;
    span.offset = h.biSize + (h.biCompression == BI_BITFIELDS && h.biSize == kBmpInfoHeaderSize ? kBmpMaskBytes : 0);
    if (h.biBitCount <= 8) span.count = h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount;
    return span;
}

}  // namespace

Bitmap::Bitmap(Dib dib) : dib_(std::move(dib)) {
    if (dib_.info.size() < sizeof(BITMAPINFOHEADER)) Invalid();
}

std::unique_ptr<Bitmap> Bitmap::FromBytes(const std::vector<std::uint8_t>& bytes) { return FromImage(ReadBmp(bytes)); }

std::unique_ptr<Bitmap> Bitmap::FromImage(BmpImage image) {

    // The normal form: a 40-byte header, masks for bit fields, RGBQUAD entries.
    BITMAPINFOHEADER out{};
    out.biSize = kBmpInfoHeaderSize;
    out.biWidth = static_cast<LONG>(image.width);
    out.biHeight = static_cast<LONG>(image.height);
    out.biPlanes = 1;
    out.biBitCount = static_cast<WORD>(image.bitsPerPixel);
    out.biCompression = image.bitFields ? BI_BITFIELDS : BI_RGB;
    out.biSizeImage = static_cast<DWORD>(image.pixels.size());
    out.biXPelsPerMeter = image.xPelsPerMeter;
    out.biYPelsPerMeter = image.yPelsPerMeter;
    out.biClrUsed = static_cast<DWORD>(image.colours.size());

    Dib dib;
    dib.info.resize(kBmpInfoHeaderSize);
    std::memcpy(dib.info.data(), &out, kBmpInfoHeaderSize);
    if (image.bitFields) {
        for (std::uint32_t mask : image.masks) Put32(dib.info, mask);
    }
    for (const BmpColour& c : image.colours) dib.info.insert(dib.info.end(), {c.blue, c.green, c.red, 0});
    dib.bits = std::move(image.pixels);
    return std::make_unique<Bitmap>(std::move(dib));
}

std::unique_ptr<Bitmap> Bitmap::LoadFromFile(const std::string& path) {
    // A BMP within the pixel budget ends well before this: its pixel data, at most the
    // budget, after headers and a colour table of a few kilobytes. The reader sees a
    // longer file only so far, and reads of it only the headers and then the pixel
    // bytes they promise, the rows straight into the picture.
    ReadOnlyFile file = ReadOnlyFile::Open(path);
    FileSource source(file, kPixelBudgetBytes + kMaxBmpHeaderBytes);
    return FromImage(ReadBmp(source));
}

const BITMAPINFOHEADER& Bitmap::Header() const { return dib_.Info()->bmiHeader; }

int Bitmap::Width() const { return Header().biWidth; }

int Bitmap::Height() const { return std::abs(Header().biHeight); }

void Bitmap::Draw(HDC dc, const RECT& dest) { smoothed_.Draw(dc, dest, dib_); }

int Bitmap::BitsPerPixel() const { return Header().biBitCount; }

DWORD Bitmap::Compression() const { return Header().biCompression; }

std::array<DWORD, 3> Bitmap::BitMasks() const {
    std::array<DWORD, 3> masks{};
    const BITMAPINFOHEADER& h = Header();
    if (h.biCompression != BI_BITFIELDS) return masks;
    // After a 40-byte header or inside a larger one: at offset 40 either way.
    const std::uint64_t offset = kBmpInfoHeaderSize;
    if (offset + kBmpMaskBytes <= dib_.info.size()) std::memcpy(masks.data(), dib_.info.data() + offset, kBmpMaskBytes);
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
    if (info.size() < kBmpInfoHeaderSize) Invalid();
    std::memcpy(&h, info.data(), kBmpInfoHeaderSize);
    if (h.biSize < kBmpInfoHeaderSize || h.biSize > info.size()) Invalid();
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG_MIN || !BmpDepthSupported(h.biBitCount)) Invalid();
    const bool bitFields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !bitFields) Invalid();
    if (bitFields && h.biBitCount != 16 && h.biBitCount != 32) Invalid();

    layout.topDown = h.biHeight < 0;
    layout.width = static_cast<std::uint64_t>(h.biWidth);
    layout.height = static_cast<std::uint64_t>(layout.topDown ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight);
    if (!FitsPixelBudget(layout.width, layout.height, h.biBitCount)) Invalid();
    layout.stride = base::DibRowStride(layout.width, h.biBitCount);
    layout.pixelBytes = layout.stride * layout.height;
    return layout;
}

}  // namespace

std::vector<std::uint8_t> EncodeBmpHeaders(std::span<const std::uint8_t> info) {
    const BmpFileLayout layout = LayoutFor(info);
    const BITMAPINFOHEADER& h = layout.header;
    const bool bitFields = h.biCompression == BI_BITFIELDS;

    // Masks sit after a 40-byte header, or inside a larger one.
    const std::uint64_t maskOffset = kBmpInfoHeaderSize;
    if (bitFields && maskOffset + kBmpMaskBytes > info.size()) Invalid();
    const TableSpan span = ColorTableSpan(h);
    if (span.count > 256 || span.offset + span.count * 4 > info.size()) Invalid();

    const std::uint64_t offBits =
        kBmpFileHeaderSize + kBmpInfoHeaderSize + (bitFields ? kBmpMaskBytes : 0) + span.count * 4;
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

    Put32(out, kBmpInfoHeaderSize);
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

    if (bitFields) out.insert(out.end(), info.begin() + maskOffset, info.begin() + maskOffset + kBmpMaskBytes);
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
    out.reserve(static_cast<std::size_t>(out.size() + layout.pixelBytes));
    // Pixels of each row, then its padding as zero bytes whatever the DIB holds there.
    const std::uint64_t used = (layout.width * layout.header.biBitCount + 7) / 8;
    for (std::uint64_t r = 0; r < layout.height; ++r) {
        const std::uint64_t source = layout.topDown ? layout.height - 1 - r : r;
        const std::uint8_t* row = dib.bits.data() + source * layout.stride;
        out.insert(out.end(), row, row + used);
        out.insert(out.end(), static_cast<std::size_t>(layout.stride - used), std::uint8_t{0});
    }
    return out;
}

}  // namespace graphics
