// The JPEG picture over the decoding driver: the rows go straight into the DIB.
#include "graphics/jpeg_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "base/dib.h"
#include "base/exception.h"
#include "base/handles.h"
#include "graphics/dib_view.h"
#include "graphics/pixel_budget.h"
#include "graphics/stretch_dib.h"

namespace graphics {

JpegInput JpegInputOf(PictureFile& file) {
    JpegInput input;
    if (file.InMemory()) {
        input.bytes = file.Bytes();
    } else {
        file.Rewind();
        input.read = [&file](std::uint8_t* buffer, std::size_t size) { return file.Read(buffer, size); };
        input.rewind = [&file] { return file.Rewind(); };
    }
    return input;
}

JpegDecodeOptions JpegOptionsForScreen(int screenBits, const ScreenOutputOptions& picture) {
    JpegDecodeOptions options;
    options.palette = screenBits <= 8 || (picture.greyscaleTo8Bit && picture.greyscale);
    return options;
}

// The decoded rows, bottom-up in the picture's DIB.
class JpegPicture::Rows : public JpegRowSink {
public:
    explicit Rows(JpegPicture& picture) : picture_(picture) {}

    void Prepare(const JpegLayout& layout) override {
        JpegPicture& p = picture_;
        stride_ = base::DibRowStride(layout.width, layout.bitsPerPixel);
        used_ = (std::uint64_t{layout.width} * layout.bitsPerPixel + 7) / 8;
        height_ = layout.height;
        p.bits_ = PixelMemory::Take(static_cast<std::size_t>(stride_ * height_));
        // Until libjpeg has chosen the colours, the table is black.
        const std::vector<RGBQUAD> black(layout.bitsPerPixel == 8 ? kJpegPaletteColours : 0, RGBQUAD{});
        header_ = base::DibHeader(layout.width, layout.height, layout.bitsPerPixel, BI_RGB, black.size());  // bottom-up
        header_.biSizeImage = static_cast<DWORD>(stride_ * height_);  // within the budget
        p.info_ = DibInfoBytes(header_, {}, black);
        p.scale_ = layout.scaleDenominator;
        p.rowsDecoded_ = 0;
        p.clearFrom_ = layout.height;
        p.repeatFrom_ = UINT32_MAX;
        p.repeatRow_.clear();
        p.dibStride_ = stride_;
        p.dibHeight_ = height_;
    }

    void Start(std::span<const JpegColour> palette) override {
        if (palette.empty()) return;
        header_.biClrUsed = static_cast<DWORD>(palette.size());
        picture_.info_ = DibInfoBytes(header_, {}, ColourTable(palette));
    }

    bool Repeat(std::uint32_t row, std::span<const std::uint8_t> pixels) override {
        // One row, padding included, stands for the rest: their memory is never touched.
        JpegPicture& p = picture_;
        p.repeatRow_.assign(static_cast<std::size_t>(stride_), 0);
        const auto n = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(pixels.size(), used_));
        std::copy(pixels.begin(), pixels.begin() + n, p.repeatRow_.begin());
        p.repeatFrom_ = row;
        p.rowsDecoded_ = height_;
        return true;
    }

    JpegRowSpace Space(std::uint32_t row) override {
        return {Row(row), -static_cast<std::ptrdiff_t>(stride_), height_ - row};
    }

    void Decoded(std::uint32_t rows) override {
        // libjpeg writes the pixels; the padding after them is ours.
        if (stride_ > used_)
            for (std::uint32_t r = picture_.rowsDecoded_; r < rows; ++r)
                std::memset(Row(r) + used_, 0, static_cast<std::size_t>(stride_ - used_));
        picture_.rowsDecoded_ = rows;
    }

private:
    // Picture row y (from the top) in the bottom-up DIB.
    std::uint8_t* Row(std::uint32_t y) const { return picture_.bits_.Data() + (height_ - 1 - y) * stride_; }

    JpegPicture& picture_;
    BITMAPINFOHEADER header_{};
    std::uint64_t stride_ = 0;
    std::uint64_t used_ = 0;
    std::uint32_t height_ = 0;
};

JpegPicture::JpegPicture(PictureFile file, const JpegHeader& header, const DrawOptions& drawing)
    : Picture(drawing), file_(std::move(file)), header_(header), scale_(header.scaleDenominator) {}

std::unique_ptr<JpegPicture> JpegPicture::Open(PictureFile file, const DrawOptions& drawing) {
    JpegHeader header;
    const JpegDecodeOptions options = JpegOptionsForScreen(drawing.screenBits);
    if (const int code = ReadJpegHeader(JpegInputOf(file), options, header)) throw JpegError(code);
    if (header.scaleDenominator == 0) throw JpegError(JERR_IMAGE_TOO_BIG);
    return std::unique_ptr<JpegPicture>(new JpegPicture(std::move(file), header, drawing));
}

std::unique_ptr<JpegPicture> JpegPicture::FromBytes(std::vector<std::uint8_t> file, const DrawOptions& drawing) {
    return Open(PictureFile(std::move(file)), drawing);
}

std::unique_ptr<JpegPicture> JpegPicture::LoadFromFile(const std::string& path, const DrawOptions& drawing) {
    if (!drawing.smoothing) return Open(PictureFile::Open(path), drawing);
    // With smoothing a large picture decodes reduced and needs only a fraction of its
    // file at a time: it is pulled through the decoder's buffer rather than read whole,
    // and shut between reads. Once the header is in, nothing holds the file until the
    // first draw (which may be long in coming: the slideshow goes on while the window
    // is minimised); that decode, and one for a larger target later, open it again by
    // its path.
    std::unique_ptr<JpegPicture> picture = Open(PictureFile::Open(path, FileReading::Pulled), drawing);
    picture->file_.Shut();
    return picture;
}

DibView JpegPicture::GetDib() const {
    if (info_.empty()) return {};
    DibView view(info_, std::span<const std::uint8_t>(bits_.Data(), bits_.Size()));
    view.turn = Turn();
    if (repeatFrom_ != UINT32_MAX) {
        view.repeatRow = repeatRow_;
        view.repeatFrom = repeatFrom_;
    }
    return view;
}

void JpegPicture::ClearUndecodedRows() {
    if (bits_.Empty() || rowsDecoded_ >= clearFrom_) return;
    // Rows rowsDecoded_ to clearFrom_ - 1 from the top lie together, bottom-up.
    std::memset(bits_.Data() + (dibHeight_ - clearFrom_) * dibStride_, 0,
                static_cast<std::size_t>((clearFrom_ - rowsDecoded_) * dibStride_));
    clearFrom_ = rowsDecoded_;
}

void JpegPicture::ForgetPixels() {
    info_.clear();
    bits_.Release();
    rowsDecoded_ = 0;
    repeatFrom_ = UINT32_MAX;
    repeatRow_.clear();
    scale_ = header_.scaleDenominator;
}

int JpegPicture::ScaleFor(const RECT& dest) const {
    if (!Drawing().smoothing) return 1;
    const long long width = static_cast<long long>(dest.right) - dest.left;
    const long long height = static_cast<long long>(dest.bottom) - dest.top;
    if (width <= 0 || height <= 0) return 1;
    const TurnedSize shown = ShownSize(Turn(), header_.width, header_.height);
    return SmoothingScale(shown.width, shown.height, static_cast<std::uint64_t>(width),
                          static_cast<std::uint64_t>(height));
}

void JpegPicture::Decode() {
    if (decoded_ || decoding_) return;
    // Shut since its header was read: decoded only while it still holds that picture.
    if (file_.IsShut()) {
        const std::string path = file_.Path();
        if (!ReopenUnchanged()) {
            decoded_ = true;
            failed_ = true;
            throw base::FileOpenError(path);
        }
    }
    decoding_ = true;
    int code = 0;
    try {
        Rows rows(*this);
        JpegDecodeOptions options = JpegOptionsForScreen(Drawing().screenBits, {.greyscale = header_.greyscale});
        options.leastScaleDenominator = leastScale_;
        options.clock = [this] { return static_cast<std::uint32_t>(TickCount(clock_)); };
        options.redraw = redraw_;
        options.cancelled = cancelled_;
        code = DecodeJpeg(JpegInputOf(file_), options, rows);
    } catch (const std::bad_alloc&) {
        // Final like any decoding error: one message, then what was decoded.
        code = JERR_OUT_OF_MEMORY;
    } catch (...) {
        // Abandoned (the redraw request threw): back to undecoded.
        decoding_ = false;
        ForgetPixels();
        throw;
    }
    decoding_ = false;
    decoded_ = true;
    // The pixels are all that is needed from now on; but a picture reduced for its
    // target keeps its file, in memory or by its path, to decode again for a larger one.
    if (code != 0 || scale_ <= header_.scaleDenominator)
        file_.Close();
    else
        file_.Shut();
    if (code != 0) {
        failed_ = true;
        ClearUndecodedRows();
        throw JpegError(code);
    }
}

bool JpegPicture::ReopenUnchanged() {
    if (!file_.CanReadAgain()) return false;
    if (!file_.IsShut()) return true;  // in memory, or still open
    // Shut by its path meanwhile: gone, or another picture under the same name, and
    // the pixels there are stay.
    try {
        file_.Reopen();
        JpegHeader now;
        if (ReadJpegHeader(JpegInputOf(file_), JpegOptionsForScreen(Drawing().screenBits), now) == 0 &&
            now.width == header_.width && now.height == header_.height && now.orientation == header_.orientation &&
            now.components == header_.components && now.greyscale == header_.greyscale &&
            now.scaleDenominator == header_.scaleDenominator)
            return true;
    } catch (const base::FileOpenError&) {
    } catch (...) {
        // Not checked (out of memory): shut again, so that no decode reads it unchecked.
        file_.Shut();
        throw;
    }
    file_.Close();
    return false;
}

void JpegPicture::Prepare(const RECT& dest, const CancelCheck& cancelled) {
    const int wanted = ScaleFor(dest);
    if (decoded_ && !failed_ && scale_ > std::max(wanted, header_.scaleDenominator) && ReopenUnchanged()) {
        decoded_ = false;
        ForgetPixels();
    }
    if (decoded_ || decoding_) return;
    leastScale_ = wanted;
    cancelled_ = cancelled;
    // Cancelled, it is back to undecoded, as an abandoned decode leaves it.
    base::ScopeExit done([this] { cancelled_ = nullptr; });
    Decode();
}

std::uint64_t JpegPicture::PixelBytes(const RECT& dest) const {
    if (!info_.empty()) return bits_.Size();
    const int scale = std::max(ScaleFor(dest), header_.scaleDenominator);
    const std::uint64_t width = (header_.width + scale - 1) / scale;  // libjpeg rounds up
    const std::uint64_t height = (header_.height + scale - 1) / scale;
    const unsigned bits = JpegOptionsForScreen(Drawing().screenBits, {.greyscale = header_.greyscale}).palette ? 8 : 24;
    return base::DibRowStride(width, bits) * height;
}

void JpegPicture::Draw(HDC dc, const RECT& dest) {
    const int wanted = ScaleFor(dest);
    // Reduced for a smaller target (or with smoothing on), decoded again when the
    // target now wants more of its pixels.
    if (decoded_ && !decoding_ && !failed_ && scale_ > std::max(wanted, header_.scaleDenominator) &&
        ReopenUnchanged()) {
        decoded_ = false;
        ForgetPixels();
    }
    if (!decoded_ && !decoding_) {
        leastScale_ = wanted;
        try {
            Decode();
        } catch (const JpegError&) {
            // What was decoded before the decoder gave up is shown, then the error goes on.
            StretchDib(dc, dest, GetDib(), Drawing());
            throw;
        }
    }
    if (decoding_) ClearUndecodedRows();
    StretchDib(dc, dest, GetDib(), Drawing());
}

}  // namespace graphics
