// The JPEG picture over libjpeg.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Ours
// longjmps back to the one guarded step that made the call (RunGuarded below); the
// steps are plain functions without objects that need destroying, so the jump
// skips nothing but libjpeg's own frames, and libjpeg's memory goes with
// jpeg_destroy_decompress in the Decoder's destructor on every path. Nothing C++
// is thrown through libjpeg: what the progress callback catches is kept and
// thrown again once libjpeg has returned.
#include "graphics/jpeg_picture.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include <jpeglib.h>

#include "base/dib.h"

namespace graphics {
namespace {

constexpr int kPaletteColours = 236;   // quantised output on palette screens
constexpr DWORD kReportInterval = 500;  // ms of TickCount() between progress reports
constexpr int kRedrawRows = 4;          // rows since the last report that make a redraw
constexpr JDIMENSION kRowsPerRead = 16; // scanlines asked of libjpeg per call

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ExitToGuard(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Warnings (corrupt data that libjpeg works around, a cut file) and trace messages
// are not shown anywhere.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Runs one libjpeg step; false when libjpeg gave up with error_exit. The step must
// hold no object with a destructor: a fatal error jumps out of it.
template <class Arg>
bool RunGuarded(ErrorManager& err, void (*step)(Arg&), Arg& arg) {
    if (setjmp(err.jump) != 0) return false;
    step(arg);
    return true;
}

int RowStride(int width, int bitsPerPixel) {
    return static_cast<int>(base::DibRowStride(static_cast<std::uint64_t>(width), static_cast<unsigned>(bitsPerPixel)));
}

}  // namespace

// One libjpeg decompressor over the picture's file: the header read at load, or a
// whole decode into the picture's DIB.
struct JpegPicture::Decoder {
    explicit Decoder(const std::vector<std::uint8_t>& file) : file(file) {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = ExitToGuard;
        err.pub.emit_message = IgnoreMessage;
        err.pub.output_message = IgnoreOutput;
        cinfo.client_data = this;
    }
    ~Decoder() { jpeg_destroy_decompress(&cinfo); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // 0, or libjpeg's message code when it rejects the header.
    int ReadHeader() { return RunGuarded(err, &ReadHeaderStep, *this) ? 0 : err.pub.msg_code; }

    // Decodes into picture's DIB: 0 when complete, or libjpeg's message code when it
    // gave up. Throws what the progress callback caught, and std::bad_alloc.
    int DecodeInto(JpegPicture& target);

    static void ReadHeaderStep(Decoder& d) {
        jpeg_create_decompress(&d.cinfo);
        // jpeg_mem_src counts in unsigned long; a file beyond that reads as cut short.
        const unsigned long size =
            static_cast<unsigned long>(std::min<std::size_t>(d.file.size(), ULONG_MAX));
        jpeg_mem_src(&d.cinfo, d.file.data(), size);
        jpeg_read_header(&d.cinfo, TRUE);
    }
    static void StartStep(Decoder& d) { jpeg_start_decompress(&d.cinfo); }
    static void FinishStep(Decoder& d) { jpeg_finish_decompress(&d.cinfo); }
    static void ReadRowsStep(Decoder& d) {
        jpeg_decompress_struct& c = d.cinfo;
        while (c.output_scanline < c.output_height && !d.pending) {
            JSAMPROW rows[kRowsPerRead];
            const JDIMENSION first = c.output_scanline;
            const JDIMENSION count = std::min(kRowsPerRead, c.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i) rows[i] = d.Row(first + i);
            jpeg_read_scanlines(&c, rows, count);
            d.picture->rowsDecoded_ = static_cast<int>(c.output_scanline);
        }
    }

    // Picture row y (from the top) in the bottom-up DIB.
    JSAMPROW Row(JDIMENSION y) const {
        return bits + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(stride);
    }

    static void OnProgress(j_common_ptr cinfo) { static_cast<Decoder*>(cinfo->client_data)->Report(); }
    void Report() noexcept;
    int PercentDone() const;

    const std::vector<std::uint8_t>& file;
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};

    // Set while decoding.
    JpegPicture* picture = nullptr;
    RedrawRequest redraw;
    std::uint8_t* bits = nullptr;
    int height = 0;
    int stride = 0;

    // Progress reports.
    bool clockStarted = false;
    DWORD lastReportTime = 0;
    int lastPercent = -1;
    int rowsAtLastReport = 0;
    std::exception_ptr pending;  // from the redraw request or the tick source
};

int JpegPicture::Decoder::PercentDone() const {
    if (progress.total_passes <= 0) return 0;
    const double pass = progress.pass_limit > 0
                            ? static_cast<double>(progress.pass_counter) / static_cast<double>(progress.pass_limit)
                            : 0.0;
    return static_cast<int>(100.0 * (progress.completed_passes + pass) / progress.total_passes);
}

void JpegPicture::Decoder::Report() noexcept {
    if (pending) return;
    try {
        const DWORD now = TickCount();
        if (!clockStarted) {
            clockStarted = true;
            lastReportTime = now;
            return;
        }
        if (now - lastReportTime < kReportInterval) return;
        const int percent = PercentDone();
        if (percent == lastPercent) return;
        lastReportTime = now;
        lastPercent = percent;
        const int rows = picture->rowsDecoded_;
        const bool wantsRedraw = rows - rowsAtLastReport >= kRedrawRows;
        rowsAtLastReport = rows;
        if (wantsRedraw && redraw) redraw();
    } catch (...) {
        pending = std::current_exception();
    }
}

int JpegPicture::Decoder::DecodeInto(JpegPicture& target) {
    picture = &target;
    redraw = target.redraw_;
    if (const int code = ReadHeader()) return code;

    // Full size, best IDCT, smoothing; libjpeg's defaults for everything else.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_block_smoothing = TRUE;
    cinfo.buffered_image = FALSE;
    const bool palette =
        ScreenBitsPerPixel() <= 8 || (target.greyscaleTo8Bit_ && cinfo.jpeg_color_space == JCS_GRAYSCALE);
    if (palette) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = kPaletteColours;
    } else {
        // Straight into the DIB's byte order; greyscale pictures are widened to it.
        cinfo.out_color_space = JCS_EXT_BGR;
    }
    progress.progress_monitor = &Decoder::OnProgress;
    cinfo.progress = &progress;

    // The DIB exists, zero-filled, before libjpeg starts: a decode that fails at once
    // still leaves a picture of the right size.
    const int width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
    const int bitCount = palette ? 8 : 24;
    stride = RowStride(width, bitCount);
    const std::size_t imageSize = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int tableSize = palette ? kPaletteColours : 0;
    Dib dib;
    dib.info.assign(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * tableSize, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;  // bottom-up
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bitCount);
    header->biCompression = BI_RGB;
    header->biSizeImage = imageSize <= 0xFFFFFFFFu ? static_cast<DWORD>(imageSize) : 0;
    header->biClrUsed = static_cast<DWORD>(tableSize);
    dib.bits.assign(imageSize, 0);
    target.dib_ = std::move(dib);
    target.rowsDecoded_ = 0;
    bits = target.dib_.bits.data();

    if (!RunGuarded(err, &StartStep, *this)) return err.pub.msg_code;
    if (pending) std::rethrow_exception(pending);

    if (palette) {
        const int colours = std::clamp(cinfo.actual_number_of_colors, 0, kPaletteColours);
        const bool grey = cinfo.out_color_components == 1;
        std::vector<std::uint8_t>& info = target.dib_.info;
        info.resize(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * colours);
        auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < colours; ++i) {
            table[i].rgbRed = cinfo.colormap[0][i];
            table[i].rgbGreen = cinfo.colormap[grey ? 0 : 1][i];
            table[i].rgbBlue = cinfo.colormap[grey ? 0 : 2][i];
            table[i].rgbReserved = 0;
        }
        reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biClrUsed = static_cast<DWORD>(colours);
    }

    if (!RunGuarded(err, &ReadRowsStep, *this)) return err.pub.msg_code;
    if (pending) std::rethrow_exception(pending);
    // Markers after the image data are read here; a damaged one is still an error.
    if (!RunGuarded(err, &FinishStep, *this)) return err.pub.msg_code;
    return 0;
}

JpegPicture::JpegPicture(std::vector<std::uint8_t> file, int width, int height, bool greyscale)
    : file_(std::move(file)), width_(width), height_(height), greyscale_(greyscale) {}

JpegPicture::~JpegPicture() = default;

std::unique_ptr<JpegPicture> JpegPicture::FromBytes(std::vector<std::uint8_t> file) {
    int width = 0;
    int height = 0;
    bool greyscale = false;
    {
        Decoder header(file);
        if (const int code = header.ReadHeader()) throw JpegError(code);
        width = static_cast<int>(header.cinfo.image_width);
        height = static_cast<int>(header.cinfo.image_height);
        greyscale = header.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    }
    return std::unique_ptr<JpegPicture>(new JpegPicture(std::move(file), width, height, greyscale));
}

std::unique_ptr<JpegPicture> JpegPicture::LoadFromFile(const std::string& path) {
    return FromBytes(ReadWholeFile(path));
}

void JpegPicture::Decode() {
    if (decoded_ || decoding_) return;
    decoding_ = true;
    int code = 0;
    try {
        Decoder decoder(file_);
        code = decoder.DecodeInto(*this);
    } catch (...) {
        // Abandoned (the redraw request threw, or no memory): back to undecoded.
        decoding_ = false;
        dib_ = Dib();
        rowsDecoded_ = 0;
        throw;
    }
    decoding_ = false;
    decoded_ = true;
    if (code != 0) {
        failed_ = true;
        throw JpegError(code);
    }
}

void JpegPicture::Draw(HDC dc, const RECT& dest) {
    if (!decoded_ && !decoding_) {
        try {
            Decode();
        } catch (const JpegError&) {
            // What was decoded before libjpeg gave up is shown, then the error goes on.
            StretchDib(dc, dest, dib_);
            throw;
        }
    }
    StretchDib(dc, dest, dib_);
}

}  // namespace graphics
