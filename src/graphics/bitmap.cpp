// The bitmap picture over the BMP reader, and the BMP writer.
#include "graphics/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "base/dib.h"
#include "graphics/picture_file.h"
#include "graphics/pixel_budget.h"
#include "graphics/stretch_dib.h"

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

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

Bitmap::Bitmap(Dib dib, const DrawOptions& drawing) : Picture(drawing), dib_(std::move(dib)) {
    if (dib_.info.size() < sizeof(BITMAPINFOHEADER)) ThrowInvalidBitmap();
}

std::unique_ptr<Bitmap> Bitmap::FromBytes(const std::vector<std::uint8_t>& bytes, const DrawOptions& drawing) {
    return FromImage(ReadBmp(bytes), drawing);
}

std::unique_ptr<Bitmap> Bitmap::FromImage(BmpImage image, const DrawOptions& drawing) {
    // The normal form: a 40-byte header, masks for bit fields, RGBQUAD entries.
    BITMAPINFOHEADER header = base::DibHeader(image.width, image.height, image.bitsPerPixel,
                                              image.bitFields ? BI_BITFIELDS : BI_RGB, image.colours.size());
    header.biSizeImage = static_cast<DWORD>(image.pixels.size());
    header.biXPelsPerMeter = image.xPelsPerMeter;
    header.biYPelsPerMeter = image.yPelsPerMeter;
    Dib dib;
    dib.info = DibInfoBytes(
        header, image.bitFields ? std::span<const std::uint32_t>(image.masks) : std::span<const std::uint32_t>(),
        ColourTable(std::span<const BmpColour>(image.colours)));
    dib.bits = std::move(image.pixels);
    return std::make_unique<Bitmap>(std::move(dib), drawing);
}

std::unique_ptr<Bitmap> Bitmap::LoadFromFile(const std::string& path, const DrawOptions& drawing) {
    // A BMP within the pixel budget ends well before this: its pixel data, at most the
    // budget, after headers and a colour table of a few kilobytes. The reader sees a
    // longer file only so far, and reads of it only the headers and then the pixel
    // bytes they promise, the rows straight into the picture.
    ReadOnlyFile file = ReadOnlyFile::Open(path);
    FileSource source(file, kPixelBudgetBytes + kMaxBmpHeaderBytes);
    return FromImage(ReadBmp(source), drawing);
}

const BITMAPINFOHEADER& Bitmap::Header() const { return dib_.Info()->bmiHeader; }

int Bitmap::Width() const { return Header().biWidth; }

int Bitmap::Height() const { return std::abs(Header().biHeight); }

void Bitmap::Draw(HDC dc, const RECT& dest) { smoothed_.Draw(dc, dest, dib_, Drawing()); }

void Bitmap::Prepare(const RECT& dest, const CancelCheck&) { smoothed_.Prepare(dest, dib_, Drawing()); }

std::uint64_t Bitmap::PixelBytes(const RECT&) const { return dib_.bits.size(); }

int Bitmap::BitsPerPixel() const { return Header().biBitCount; }

DWORD Bitmap::Compression() const { return Header().biCompression; }

std::array<DWORD, 3> Bitmap::BitMasks() const {
    std::array<DWORD, 3> masks{};
    const std::optional<DibLayout> layout = ReadDibLayout(dib_.info);
    if (layout && layout->bitFields) std::memcpy(masks.data(), dib_.info.data() + layout->masksAt, kBmpMaskBytes);
    return masks;
}

std::vector<RGBQUAD> Bitmap::ColorTable() const {
    const std::optional<DibLayout> layout = ReadDibLayout(dib_.info);
    std::vector<RGBQUAD> table;
    if (!layout || layout->tableHeld == 0) return table;
    table.resize(static_cast<std::size_t>(layout->tableHeld));
    std::memcpy(table.data(), dib_.info.data() + layout->tableAt, table.size() * sizeof(RGBQUAD));
    return table;
}

namespace {

// The layout of a DIB a BMP file can be written for: well formed, within the budget.
DibLayout WritableLayout(std::span<const std::uint8_t> info) {
    const std::optional<DibLayout> layout = ReadDibLayout(info);
    if (!layout || !FitsPixelBudget(layout->width, layout->height, layout->bitsPerPixel)) ThrowInvalidBitmap();
    return *layout;
}

}  // namespace

std::vector<std::uint8_t> EncodeBmpHeaders(std::span<const std::uint8_t> info) {
    const DibLayout layout = WritableLayout(info);
    const BITMAPINFOHEADER& h = layout.header;
    const bool bitFields = layout.bitFields;
    const std::uint64_t tableCount = layout.tableNamed;
    if (tableCount > 256 || layout.tableHeld < tableCount) ThrowInvalidBitmap();

    const std::uint64_t pixelBytes = layout.stride * layout.height;
    const std::uint64_t offBits =
        kBmpFileHeaderSize + BmpTableOffset(kBmpInfoHeaderSize, bitFields) + tableCount * sizeof(RGBQUAD);
    const std::uint64_t fileSize = offBits + pixelBytes;
    if (fileSize > 0xFFFFFFFFull) ThrowInvalidBitmap();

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
    Put32(out, static_cast<std::uint32_t>(pixelBytes));
    Put32(out, static_cast<std::uint32_t>(h.biXPelsPerMeter));
    Put32(out, static_cast<std::uint32_t>(h.biYPelsPerMeter));
    Put32(out, static_cast<std::uint32_t>(tableCount));
    Put32(out, 0);

    if (bitFields) out.insert(out.end(), info.begin() + layout.masksAt, info.begin() + layout.masksAt + kBmpMaskBytes);
    for (std::uint64_t i = 0; i < tableCount; ++i) {
        const std::uint8_t* entry = info.data() + layout.tableAt + i * sizeof(RGBQUAD);
        out.insert(out.end(), {entry[0], entry[1], entry[2], 0});
    }
    return out;
}

std::vector<std::uint8_t> EncodeBmp(const Dib& dib) {
    std::vector<std::uint8_t> out = EncodeBmpHeaders(dib.info);
    const DibLayout layout = WritableLayout(dib.info);
    const std::uint64_t pixelBytes = layout.stride * layout.height;
    if (dib.bits.size() < pixelBytes) ThrowInvalidBitmap();
    out.reserve(static_cast<std::size_t>(out.size() + pixelBytes));
    // Pixels of each row, then its padding as zero bytes whatever the DIB holds there.
    const std::uint64_t used = (layout.width * layout.bitsPerPixel + 7) / 8;
    for (std::uint64_t r = 0; r < layout.height; ++r) {
        const std::uint64_t source = layout.bottomUp ? r : layout.height - 1 - r;
        const std::uint8_t* row = dib.bits.data() + source * layout.stride;
        out.insert(out.end(), row, row + used);
        out.insert(out.end(), static_cast<std::size_t>(layout.stride - used), std::uint8_t{0});
    }
    return out;
}

}  // namespace graphics
