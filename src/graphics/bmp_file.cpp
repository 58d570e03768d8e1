#include "graphics/bmp_file.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "base/dib.h"
#include "base/exception.h"
#include "base/handles.h"
#include "base/replace_file.h"
#include "base/wide_path.h"
#include "graphics/bitmap.h"
#include "graphics/dib_view.h"
#include "graphics/exif_orientation.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"
#include "graphics/picture_error.h"
#include "graphics/picture_file.h"
#include "graphics/pixel_budget.h"
#include "graphics/pixel_memory.h"
#include "graphics/wic_picture.h"

namespace graphics {
namespace {

// Decoded rows are collected into strips of about this size and written a strip at
// a time.
constexpr std::uint64_t kStripBytes = std::uint64_t{1} << 20;

// The cancel check of this thread's conversions (ConversionCancelScope); empty: none.
thread_local std::function<bool()> conversionCancelled;

// The BMP file being made, under a temporary name beside its path until Commit puts
// it in place; removed when it goes uncommitted.
class BmpFileWriter {
public:
    explicit BmpFileWriter(const std::string& path) : path_(path), temp_(path + kTemporarySuffix) {
        // A folder of that name, or a read-only file, cannot be replaced.
        const DWORD attributes = GetFileAttributesW(base::WidePath(path_).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
            throw base::FileCreateError(path_);
        file_.Reset(CreateFileW(base::WidePath(temp_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) throw base::FileCreateError(path_);
    }
    ~BmpFileWriter() {
        if (committed_) return;
        file_.Reset();
        DeleteFileW(base::WidePath(temp_).c_str());
    }
    BmpFileWriter(const BmpFileWriter&) = delete;
    BmpFileWriter& operator=(const BmpFileWriter&) = delete;

    void WriteAt(std::uint64_t offset, const std::uint8_t* data, std::uint64_t size) {
        if (conversionCancelled && conversionCancelled()) throw DecodeCancelled();
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(file_.Get(), position, nullptr, FILE_BEGIN)) throw base::FileCreateError(path_);
        while (size > 0) {
            const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
            DWORD written = 0;
            if (!WriteFile(file_.Get(), data, piece, &written, nullptr) || written != piece)
                throw base::FileCreateError(path_);
            data += piece;
            size -= piece;
        }
    }

    void Commit() {
        if (!CloseHandle(file_.Release())) throw base::FileCreateError(path_);
        if (!base::ReplaceKeepingIdentity(base::WidePath(path_), base::WidePath(temp_)))
            throw base::FileCreateError(path_);
        committed_ = true;
    }

private:
    std::string path_;
    std::string temp_;
    base::FileHandle file_;
    bool committed_ = false;
};

// Writes the headers of a BMP file of width x height pixels: 24 bits per pixel, or 8
// with the colour table when there is one. Returns where the pixels start.
std::uint64_t WriteBmpHeaders(BmpFileWriter& writer, std::uint32_t width, std::uint32_t height,
                              std::span<const JpegColour> palette = {}) {
    const BITMAPINFOHEADER header = base::DibHeader(width, height, palette.empty() ? 24 : 8, BI_RGB, palette.size());
    const std::vector<std::uint8_t> headers = EncodeBmpHeaders(DibInfoBytes(header, {}, ColourTable(palette)));
    writer.WriteAt(0, headers.data(), headers.size());
    return headers.size();
}

// Writes a picture held whole in memory (top-down rows of `stride` bytes, `bytes`
// bytes per pixel, stored width x height), turned, as a BMP file's rows from pixelsAt
// on: bottom row first, a strip at a time, each row padded with zeros. A strip's
// rows are filled side by side, so that a turned picture is read a stored row (or a
// few neighbouring ones) at a time rather than a pixel per stored row.
void WriteTurnedRows(BmpFileWriter& writer, std::uint64_t pixelsAt, const std::uint8_t* pixels, std::uint64_t stride,
                     PixelSize stored, unsigned bytes, PixelTurn turn) {
    const TurnedSize shown = ShownSize(turn, stored.width, stored.height);
    const std::uint64_t fileStride = base::DibRowStride(shown.width, 8 * bytes);
    const std::uint64_t stripRows = std::clamp<std::uint64_t>(kStripBytes / fileStride, 1, shown.height);
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(stripRows * fileStride), 0);  // the padding stays zero
    std::vector<std::uint64_t> along(static_cast<std::size_t>(stripRows));  // per strip row: its stored row or column
    for (std::uint64_t first = 0; first < shown.height; first += stripRows) {
        const std::uint64_t count = std::min(stripRows, shown.height - first);
        for (std::uint64_t r = 0; r < count; ++r) {
            const StoredPixel p = StoredPixelOf(turn, stored.width, stored.height, 0, shown.height - 1 - (first + r));
            along[r] = turn.transpose ? p.column : p.row;  // file rows go bottom-up
        }
        for (std::uint64_t x = 0; x < shown.width; ++x) {
            // Across the shown picture runs along a stored row, or down a stored column.
            const StoredPixel p = StoredPixelOf(turn, stored.width, stored.height, x, 0);
            std::uint8_t* out = strip.data() + x * bytes;
            if (turn.transpose) {
                const std::uint8_t* row = pixels + p.row * stride;
                for (std::uint64_t r = 0; r < count; ++r, out += fileStride)
                    std::memcpy(out, row + along[r] * bytes, bytes);
            } else {
                const std::uint8_t* column = pixels + p.column * bytes;
                for (std::uint64_t r = 0; r < count; ++r, out += fileStride)
                    std::memcpy(out, column + along[r] * stride, bytes);
            }
        }
        writer.WriteAt(pixelsAt + first * fileStride, strip.data(), count * fileStride);
    }
}

// Decoded JPEG rows into the file, turned by the photo's orientation. Without an
// exchange of sides each row goes straight to its place: the rows of a strip are
// kept in file order (bottom-up, or top-down for a picture shown upside down) and
// land in one write, a mirrored row reversed in place. A turn that exchanges the
// sides makes each decoded row a column of the file, which cannot be written a row
// at a time: those pictures are decoded whole first (one copy, as the window holds
// one) and written turned from there.
class BmpFileRows : public JpegRowSink {
public:
    BmpFileRows(const std::string& path, PixelTurn turn) : path_(path), turn_(turn) {}

    void Prepare(const JpegLayout& layout) override {
        layout_ = layout;
        bytes_ = layout.bitsPerPixel / 8;
        stride_ = base::DibRowStride(layout.width, layout.bitsPerPixel);
        if (turn_.transpose) {
            whole_ = PixelMemory::Take(static_cast<std::size_t>(stride_ * layout.height));  // every pixel is decoded
        } else {
            stripRows_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kStripBytes / stride_, 1, layout.height));
            strip_.assign(static_cast<std::size_t>(stripRows_ * stride_), 0);  // the padding stays zero
        }
        writer_.emplace(path_);
    }

    void Start(std::span<const JpegColour> palette) override {
        const TurnedSize shown = ShownSize(turn_, layout_.width, layout_.height);
        pixelsAt_ = WriteBmpHeaders(*writer_, static_cast<std::uint32_t>(shown.width),
                                    static_cast<std::uint32_t>(shown.height), palette);
    }

    JpegRowSpace Space(std::uint32_t row) override {
        if (turn_.transpose)
            return {whole_.Data() + row * stride_, static_cast<std::ptrdiff_t>(stride_), layout_.height - row};
        bandRow_ = row;
        bandRows_ = std::min(stripRows_, layout_.height - row);
        // Shown upside down, the first decoded row is the file's first; otherwise its last.
        if (turn_.mirrorRows) return {strip_.data(), static_cast<std::ptrdiff_t>(stride_), bandRows_};
        return {strip_.data() + (bandRows_ - 1) * stride_, -static_cast<std::ptrdiff_t>(stride_), bandRows_};
    }

    void Decoded(std::uint32_t rows) override {
        if (turn_.transpose || rows < bandRow_ + bandRows_) return;
        if (turn_.mirrorColumns)
            for (std::uint32_t r = 0; r < bandRows_; ++r) MirrorRow(strip_.data() + r * stride_);
        const std::uint64_t fileRow = turn_.mirrorRows ? bandRow_ : layout_.height - (bandRow_ + bandRows_);
        writer_->WriteAt(pixelsAt_ + fileRow * stride_, strip_.data(), bandRows_ * stride_);
    }

    void Commit() {
        if (turn_.transpose)
            WriteTurnedRows(*writer_, pixelsAt_, whole_.Data(), stride_, {layout_.width, layout_.height}, bytes_,
                            turn_);
        writer_->Commit();
    }

private:
    // Reverses the order of a row's pixels.
    void MirrorRow(std::uint8_t* row) const {
        for (std::uint32_t left = 0, right = layout_.width - 1; left < right; ++left, --right)
            std::swap_ranges(row + left * bytes_, row + (left + 1) * bytes_, row + right * bytes_);
    }

    std::string path_;
    PixelTurn turn_;
    JpegLayout layout_;
    unsigned bytes_ = 3;
    std::uint64_t stride_ = 0;
    std::uint32_t stripRows_ = 0;
    std::vector<std::uint8_t> strip_;
    PixelMemory whole_;  // the decoded picture, for a turn that exchanges the sides
    std::uint32_t bandRow_ = 0;
    std::uint32_t bandRows_ = 0;
    std::uint64_t pixelsAt_ = 0;
    std::optional<BmpFileWriter> writer_;
};

// Shrinks a picture of 24-bit rows (blue, green, red) fed one at a time, in either
// order, into a smaller one whose rows come out in the same order. Each output
// pixel is the average of the source pixels under it, weighted by the part of each
// it covers: a source pixel is `width_` units wide and an output pixel `sourceWidth_`
// units, so the overlaps are whole numbers (likewise down). Since the output is no
// larger either way, a source pixel touches at most two output pixels across and a
// source row at most two output rows.
class AreaAverager {
public:
    // Receives each output row as it completes, with its index in feeding order.
    using RowOut = std::function<void(std::uint32_t row, const std::uint8_t* pixels)>;

    AreaAverager(PixelSize source, PixelSize out, RowOut rowOut)
        : sourceWidth_(source.width),
          sourceHeight_(source.height),
          width_(out.width),
          height_(out.height),
          rowOut_(std::move(rowOut)),
          firstColumn_(source.width),
          firstShare_(source.width),
          across_(std::size_t{3} * out.width),
          current_(across_.size()),
          next_(across_.size()),
          row_(across_.size()) {
        for (std::uint32_t x = 0; x < sourceWidth_; ++x) {
            const std::uint64_t start = std::uint64_t{x} * width_;
            firstColumn_[x] = static_cast<std::uint32_t>(start / sourceWidth_);
            firstShare_[x] = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(start + width_, (std::uint64_t{firstColumn_[x]} + 1) * sourceWidth_) - start);
        }
    }

    void AddRow(const std::uint8_t* pixels) {
        std::fill(across_.begin(), across_.end(), 0);
        for (std::uint32_t x = 0; x < sourceWidth_; ++x, pixels += 3) {
            std::uint64_t* first = &across_[std::size_t{3} * firstColumn_[x]];
            const std::uint64_t share = firstShare_[x], rest = width_ - share;
            for (int c = 0; c < 3; ++c) first[c] += pixels[c] * share;
            if (rest != 0)
                for (int c = 0; c < 3; ++c) first[3 + c] += pixels[c] * rest;
        }
        const std::uint64_t start = std::uint64_t{sourceRow_} * height_;
        const std::uint64_t end = start + height_;
        const std::uint64_t boundary = (std::uint64_t{outRow_} + 1) * sourceHeight_;
        const std::uint64_t share = std::min(end, boundary) - start, rest = height_ - share;
        for (std::size_t i = 0; i < across_.size(); ++i) {
            current_[i] += across_[i] * share;
            next_[i] += across_[i] * rest;
        }
        ++sourceRow_;
        if (end >= boundary) EmitRow();
    }

private:
    void EmitRow() {
        const std::uint64_t area = std::uint64_t{sourceWidth_} * sourceHeight_;
        for (std::size_t i = 0; i < current_.size(); ++i)
            row_[i] = static_cast<std::uint8_t>((current_[i] + area / 2) / area);
        rowOut_(outRow_++, row_.data());
        std::swap(current_, next_);
        std::fill(next_.begin(), next_.end(), 0);
    }

    std::uint32_t sourceWidth_, sourceHeight_, width_, height_;
    RowOut rowOut_;
    std::vector<std::uint32_t> firstColumn_;  // per source column: the output column it starts in
    std::vector<std::uint32_t> firstShare_;   // and how many of its width_ units fall there
    std::vector<std::uint64_t> across_;       // the source row shrunk across, in units of sourceWidth_
    std::vector<std::uint64_t> current_;      // the output row being filled, and the one after it
    std::vector<std::uint64_t> next_;
    std::vector<std::uint8_t> row_;
    std::uint32_t sourceRow_ = 0;
    std::uint32_t outRow_ = 0;
};

// The reduced picture, held whole and top-down (it is at most the size asked for),
// then written turned by the photo's orientation, bottom row first. `out` is the
// reduced size before the turn.
class ReducedBmpFile {
public:
    ReducedBmpFile(const std::string& path, PixelSize source, PixelSize out, bool fedTopDown, PixelTurn turn = {})
        : out_(out),
          turn_(turn),
          stride_(std::size_t{3} * out.width),
          pixels_(static_cast<std::size_t>(stride_ * out.height), 0),
          averager_(source, out,
                    [this, fedTopDown](std::uint32_t row, const std::uint8_t* pixels) {
                        const std::uint32_t top = fedTopDown ? row : out_.height - 1 - row;
                        std::memcpy(pixels_.data() + top * stride_, pixels, static_cast<std::size_t>(stride_));
                    }),
          writer_(path) {}

    void AddRow(const std::uint8_t* pixels) { averager_.AddRow(pixels); }

    void Commit() {
        const TurnedSize shown = ShownSize(turn_, out_.width, out_.height);
        const std::uint64_t pixelsAt =
            WriteBmpHeaders(writer_, static_cast<std::uint32_t>(shown.width), static_cast<std::uint32_t>(shown.height));
        WriteTurnedRows(writer_, pixelsAt, pixels_.data(), stride_, out_, 3, turn_);
        writer_.Commit();
    }

private:
    PixelSize out_;
    PixelTurn turn_;
    std::uint64_t stride_;
    std::vector<std::uint8_t> pixels_;
    AreaAverager averager_;
    BmpFileWriter writer_;
};

// The size a picture is reduced to, or nothing when it is written as it is.
std::optional<PixelSize> ReducedSize(std::uint64_t width, std::uint64_t height, std::optional<PixelSize> largest,
                                     int screenBits) {
    if (!largest || largest->width == 0 || largest->height == 0 || screenBits <= 8) return std::nullopt;
    if (width <= largest->width && height <= largest->height) return std::nullopt;
    return PixelSize{static_cast<std::uint32_t>(std::min<std::uint64_t>(width, largest->width)),
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(height, largest->height))};
}

// Decoded 24-bit JPEG rows into a reduced file; the size is settled once the decoder
// has chosen its scale, in case the pixel budget made that smaller than asked.
class ReducedJpegRows : public JpegRowSink {
public:
    // out: the reduced size before the turn.
    ReducedJpegRows(const std::string& path, PixelSize out, PixelTurn turn) : path_(path), out_(out), turn_(turn) {}

    void Prepare(const JpegLayout& layout) override {
        width_ = layout.width;
        height_ = layout.height;
        const PixelSize out{std::min(out_.width, layout.width), std::min(out_.height, layout.height)};
        stride_ = std::size_t{3} * layout.width;
        stripRows_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kStripBytes / stride_, 1, layout.height));
        strip_.assign(stripRows_ * stride_, 0);
        file_.emplace(path_, PixelSize{layout.width, layout.height}, out, true, turn_);
    }
    void Start(std::span<const JpegColour>) override {}
    JpegRowSpace Space(std::uint32_t row) override {
        stripFirst_ = row;
        return {strip_.data(), static_cast<std::ptrdiff_t>(stride_), std::min(stripRows_, height_ - row)};
    }
    void Decoded(std::uint32_t rows) override {
        for (; fed_ < rows; ++fed_) file_->AddRow(strip_.data() + (fed_ - stripFirst_) * stride_);
    }
    void Commit() { file_->Commit(); }

private:
    std::string path_;
    PixelSize out_;
    PixelTurn turn_;
    std::uint32_t width_ = 0, height_ = 0;
    std::size_t stride_ = 0;
    std::uint32_t stripRows_ = 0;
    std::vector<std::uint8_t> strip_;
    std::uint32_t stripFirst_ = 0;
    std::uint32_t fed_ = 0;
    std::optional<ReducedBmpFile> file_;
};

// Any BMP picture's rows as 24-bit rows (blue, green, red), one at a time, as GDI
// would draw them: colour table entries, bit-field or 5-5-5 / 8-8-8 channels widened
// to 8 bits.
class BgrRows {
public:
    explicit BgrRows(const Bitmap& bitmap)
        : dib_(bitmap.GetDib()),
          bits_(bitmap.BitsPerPixel()),
          table_(bitmap.ColorTable()),
          stride_(base::DibRowStride(static_cast<std::uint64_t>(bitmap.Width()), static_cast<unsigned>(bits_))),
          row_(std::size_t{3} * static_cast<std::uint32_t>(bitmap.Width())) {
        std::array<DWORD, 3> masks = bitmap.BitMasks();
        if (bitmap.Compression() != BI_BITFIELDS)
            masks = bits_ == 16 ? std::array<DWORD, 3>{0x7C00, 0x03E0, 0x001F}
                                : std::array<DWORD, 3>{0xFF0000, 0x00FF00, 0x0000FF};
        for (int c = 0; c < 3; ++c) {
            mask_[c] = masks[c];
            shift_[c] = masks[c] ? std::countr_zero(masks[c]) : 0;
        }
    }

    // Row y as stored in the DIB.
    const std::uint8_t* Row(std::uint64_t y) {
        const std::uint8_t* in = dib_.bits.data() + y * stride_;
        std::uint8_t* out = row_.data();
        const std::size_t width = row_.size() / 3;
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            if (bits_ == 24) {
                std::memcpy(out, in + 3 * x, 3);
            } else if (bits_ <= 8) {
                const std::size_t bit = x * static_cast<std::size_t>(bits_);
                const unsigned index = (in[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
                const RGBQUAD entry = index < table_.size() ? table_[index] : RGBQUAD{};
                out[0] = entry.rgbBlue;
                out[1] = entry.rgbGreen;
                out[2] = entry.rgbRed;
            } else {
                const std::uint32_t pixel = bits_ == 16 ? std::uint32_t{in[2 * x]} | std::uint32_t{in[2 * x + 1]} << 8
                                                        : std::uint32_t{in[4 * x]} | std::uint32_t{in[4 * x + 1]} << 8 |
                                                              std::uint32_t{in[4 * x + 2]} << 16 |
                                                              std::uint32_t{in[4 * x + 3]} << 24;
                for (int c = 0; c < 3; ++c) out[2 - c] = Channel(pixel, c);  // masks are red, green, blue
            }
        }
        return row_.data();
    }

private:
    std::uint8_t Channel(std::uint32_t pixel, int c) const {
        return WidenChannel((pixel & mask_[c]) >> shift_[c], static_cast<unsigned>(std::popcount(mask_[c])));
    }

    const Dib& dib_;
    int bits_;
    std::vector<RGBQUAD> table_;
    std::uint64_t stride_;
    std::vector<std::uint8_t> row_;
    std::uint32_t mask_[3] = {};
    int shift_[3] = {};
};

void ConvertJpeg(const std::string& picturePath, const std::string& bmpPath, std::optional<PixelSize> largest,
                 int screenBits) {
    PictureFile file = PictureFile::Open(picturePath);
    JpegHeader header;
    if (const int code = ReadJpegHeader(JpegInputOf(file), JpegOptionsForScreen(screenBits), header))
        throw JpegError(code);
    // The picture as it is shown, turned by its orientation, is what the screen takes.
    const PixelTurn turn = TurnOf(header.orientation);
    const TurnedSize shown = ShownSize(turn, header.width, header.height);
    std::optional<PixelSize> reduced = ReducedSize(shown.width, shown.height, largest, screenBits);
    if (reduced && turn.transpose) *reduced = {reduced->height, reduced->width};  // as decoded
    // Reduced pictures are averaged in 24 bits, greyscale ones too.
    JpegDecodeOptions options =
        JpegOptionsForScreen(screenBits, {.greyscale = header.greyscale, .greyscaleTo8Bit = !reduced});
    std::optional<BmpFileRows> rows;
    std::optional<ReducedJpegRows> reducedRows;
    JpegRowSink* sink = nullptr;
    if (reduced) {
        options.leastScaleDenominator = CoveringScale(header.width, header.height, reduced->width, reduced->height);
        sink = &reducedRows.emplace(bmpPath, *reduced, turn);
    } else {
        sink = &rows.emplace(bmpPath, turn);
    }
    int code = 0;
    try {
        code = DecodeJpeg(JpegInputOf(file), options, *sink);
    } catch (const std::bad_alloc&) {
        code = JERR_OUT_OF_MEMORY;
    }
    if (code != 0) throw JpegError(code);
    if (reduced)
        reducedRows->Commit();
    else
        rows->Commit();
}

// The DIB's rows straight into the file a strip at a time, padding zeroed, bottom
// row first: the same bytes as EncodeBmp without a second copy of the picture.
void WriteDibRows(const DibView& dib, BmpFileWriter& writer, std::uint64_t pixelsAt) {
    const std::optional<DibLayout> layout = ReadDibLayout(dib.info);
    if (!layout) ThrowInvalidBitmap();
    const std::uint64_t height = layout->height, stride = layout->stride;
    const bool topDown = !layout->bottomUp;
    const std::uint64_t used = (layout->width * layout->bitsPerPixel + 7) / 8;
    if (dib.bits.size() < stride * height) ThrowInvalidBitmap();
    const std::uint64_t stripRows = std::clamp<std::uint64_t>(kStripBytes / stride, 1, height);
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(stripRows * stride), 0);  // the padding stays zero
    for (std::uint64_t first = 0; first < height; first += stripRows) {
        const std::uint64_t count = std::min(stripRows, height - first);
        for (std::uint64_t r = 0; r < count; ++r) {
            const std::uint64_t source = topDown ? height - 1 - (first + r) : first + r;
            std::memcpy(strip.data() + r * stride, dib.bits.data() + source * stride, static_cast<std::size_t>(used));
        }
        writer.WriteAt(pixelsAt + first * stride, strip.data(), count * stride);
    }
}

// A picture held whole as a DIB, its rows read as 24-bit rows by bgrRow (in stored
// order): written reduced, or as it is.
void ConvertDib(const DibView& dib, const std::function<const std::uint8_t*(std::uint32_t)>& bgrRow,
                const std::string& bmpPath, std::optional<PixelSize> largest, int screenBits) {
    const BITMAPINFOHEADER& header = dib.Info()->bmiHeader;
    const bool topDown = header.biHeight < 0;
    const PixelSize size{static_cast<std::uint32_t>(header.biWidth),
                         static_cast<std::uint32_t>(topDown ? -header.biHeight : header.biHeight)};
    if (const std::optional<PixelSize> reduced = ReducedSize(size.width, size.height, largest, screenBits)) {
        ReducedBmpFile file(bmpPath, size, *reduced, topDown);
        for (std::uint32_t y = 0; y < size.height; ++y) file.AddRow(bgrRow(y));
        file.Commit();
        return;
    }
    WriteBmpFile(dib, bmpPath);
}

void ConvertBitmap(const Bitmap& bitmap, const std::string& bmpPath, std::optional<PixelSize> largest, int screenBits) {
    BgrRows rows(bitmap);
    ConvertDib(
        bitmap.GetDib(), [&rows](std::uint32_t y) { return rows.Row(y); }, bmpPath, largest, screenBits);
}

// Composed over black, as the screen shows a picture's transparent parts; its rows
// are 24-bit already.
void ConvertSystemPicture(const std::string& picturePath, const std::string& bmpPath, std::optional<PixelSize> largest,
                          int screenBits) {
    const std::unique_ptr<SystemPicture> picture = LoadSystemPicture(picturePath, RGB(0, 0, 0));
    const DibView dib = picture->GetDib();
    const std::uint64_t stride = base::DibRowStride(static_cast<std::uint64_t>(picture->Width()), 24);
    ConvertDib(
        dib, [&dib, stride](std::uint32_t y) { return dib.bits.data() + y * stride; }, bmpPath, largest, screenBits);
}

}  // namespace

ConversionCancelScope::ConversionCancelScope(std::function<bool()> cancelled) {
    conversionCancelled = std::move(cancelled);
}

ConversionCancelScope::~ConversionCancelScope() { conversionCancelled = nullptr; }

void WriteBmpFile(const DibView& dib, const std::string& bmpPath) {
    const std::vector<std::uint8_t> headers = EncodeBmpHeaders(dib.info);
    BmpFileWriter writer(bmpPath);
    writer.WriteAt(0, headers.data(), headers.size());
    WriteDibRows(dib, writer, headers.size());
    writer.Commit();
}

void ConvertToBmpFile(const std::string& picturePath, const std::string& bmpPath, const PictureOptions& options,
                      std::optional<PixelSize> largest) {
    const int screenBits = options.drawing.screenBits;
    switch (options.formats.KindOf(picturePath)) {
    case PictureKind::Bitmap: ConvertBitmap(*Bitmap::LoadFromFile(picturePath), bmpPath, largest, screenBits); return;
    case PictureKind::System: ConvertSystemPicture(picturePath, bmpPath, largest, screenBits); return;
    case PictureKind::Jpeg: ConvertJpeg(picturePath, bmpPath, largest, screenBits); return;
    case PictureKind::None: break;
    }
    throw UnknownExtensionError(picturePath);
}

}  // namespace graphics
