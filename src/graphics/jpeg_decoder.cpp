// The JPEG decoding driver over libjpeg.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Ours
// longjmps back to the one guarded step that made the call (RunGuarded below); the
// steps are plain functions without objects that need destroying, so the jump skips
// nothing but libjpeg's own frames and the step itself, and libjpeg's memory goes
// with jpeg_destroy_decompress in the Decoder's destructor on every path. Nothing
// C++ is thrown through libjpeg: what the progress callback catches is kept and
// thrown again once libjpeg has returned; the sink is called between libjpeg calls.
#include "graphics/jpeg_decoder.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "base/dib_row.h"
#include "graphics/pixel_budget.h"

namespace graphics {
namespace {

constexpr std::uint32_t kReportInterval = 500;  // ms of clock() between progress reports
constexpr std::uint32_t kRedrawRows = 4;         // rows since the last report that make a redraw
constexpr std::uint32_t kRowsPerRead = 16;       // scanlines asked of libjpeg per call
constexpr std::size_t kPullBufferSize = 64 * 1024;
constexpr int kScales[] = {1, 2, 4, 8};          // libjpeg's reduced scales, largest first

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // The entropy decoder ran out of data in a segment of the scan (a cut file, a
    // marker in the data): the rest of that segment decodes as zeros.
    bool ranOut = false;
};

void ExitToGuard(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Warnings (corrupt data that libjpeg works around, a cut file) and trace messages
// are not shown anywhere; running out of data is noted.
void NoteMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER) reinterpret_cast<ErrorManager*>(cinfo->err)->ranOut = true;
}
void IgnoreOutput(j_common_ptr) {}

// Runs one libjpeg step; false when libjpeg gave up with error_exit. The step must
// hold no object with a destructor: a fatal error jumps out of it.
template <class Arg>
bool RunGuarded(ErrorManager& err, void (*step)(Arg&), Arg& arg) {
    if (setjmp(err.jump) != 0) return false;
    step(arg);
    return true;
}

// A libjpeg source that pulls the file through JpegInput::read, with the end of a
// file handled as libjpeg's own file source handles it.
struct PullSource {
    jpeg_source_mgr pub{};
    const JpegInput* input = nullptr;
    std::vector<std::uint8_t> buffer;
    bool startOfFile = true;

    static void Init(j_decompress_ptr) {}
    static void Term(j_decompress_ptr) {}

    static boolean Fill(j_decompress_ptr cinfo) {
        auto* src = reinterpret_cast<PullSource*>(cinfo->src);
        std::size_t got = src->input->read(src->buffer.data(), src->buffer.size());
        if (got == 0) {
            if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
            // A cut file: warn, and end the image there.
            WARNMS(cinfo, JWRN_JPEG_EOF);
            src->buffer[0] = 0xFF;
            src->buffer[1] = JPEG_EOI;
            got = 2;
        }
        src->startOfFile = false;
        src->pub.next_input_byte = src->buffer.data();
        src->pub.bytes_in_buffer = got;
        return TRUE;
    }

    static void Skip(j_decompress_ptr cinfo, long count) {
        if (count <= 0) return;
        jpeg_source_mgr& pub = *cinfo->src;
        auto left = static_cast<unsigned long>(count);
        while (left > pub.bytes_in_buffer) {
            left -= static_cast<unsigned long>(pub.bytes_in_buffer);
            Fill(cinfo);
        }
        pub.next_input_byte += left;
        pub.bytes_in_buffer -= left;
    }
};

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t multiple) {
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// One libjpeg decompressor over one input.
class JpegDecoderRun {
public:
    JpegDecoderRun(const JpegInput& input, const JpegDecodeOptions& options) : input_(input), options_(options) {
        if (input_.read) pull_.buffer.resize(kPullBufferSize);
        cinfo_.err = jpeg_std_error(&err_.pub);
        err_.pub.error_exit = ExitToGuard;
        err_.pub.emit_message = NoteMessage;
        err_.pub.output_message = IgnoreOutput;
        cinfo_.client_data = this;
    }
    ~JpegDecoderRun() { jpeg_destroy_decompress(&cinfo_); }
    JpegDecoderRun(const JpegDecoderRun&) = delete;
    JpegDecoderRun& operator=(const JpegDecoderRun&) = delete;

    // Reads the header, sets the decoder up and chooses the scale: 0, or libjpeg's code.
    int ReadHeader() { return RunGuarded(err_, &ReadHeaderStep, *this) ? 0 : err_.pub.msg_code; }

    JpegHeader Header() const {
        JpegHeader h;
        h.width = cinfo_.image_width;
        h.height = cinfo_.image_height;
        h.components = cinfo_.num_components;
        h.greyscale = cinfo_.jpeg_color_space == JCS_GRAYSCALE;
        h.scaleDenominator = scale_;
        return h;
    }

    int Decode(JpegRowSink& sink);

private:
    static void ReadHeaderStep(JpegDecoderRun& d);
    static void StartStep(JpegDecoderRun& d) { jpeg_start_decompress(&d.cinfo_); }
    static void FinishStep(JpegDecoderRun& d) { jpeg_finish_decompress(&d.cinfo_); }
    static void ReadRowsStep(JpegDecoderRun& d);
    // Where row `row` goes, asking the sink for room when what it gave is used up.
    std::uint8_t* RowAt(std::uint32_t row);
    // The rows after fillRow_, as copies of it.
    void FillRest();
    static void OnProgress(j_common_ptr cinfo);

    bool FitsBudget();
    void Report() noexcept;
    int PercentDone() const;
    int Fail() const { return err_.pub.msg_code; }

    const JpegInput& input_;
    const JpegDecodeOptions& options_;
    jpeg_decompress_struct cinfo_{};
    ErrorManager err_{};
    PullSource pull_;
    jpeg_progress_mgr progress_{};
    int scale_ = 0;
    bool multiScan_ = false;

    // Set while decoding rows.
    JpegRowSink* sink_ = nullptr;
    JpegRowSpace space_{};
    std::uint32_t spaceRow_ = 0;   // the row space_.first is for
    std::uint32_t spaceLeft_ = 0;  // rows of space_ not yet filled
    std::uint32_t rows_ = 0;       // rows delivered
    std::uint32_t endSeenAt_ = 0;  // rows delivered when the data was seen to have run out
    const std::uint8_t* fillRow_ = nullptr;  // the row that stands for the rest

    // Progress reports.
    bool clockStarted_ = false;
    std::uint32_t lastReportTime_ = 0;
    int lastPercent_ = -1;
    std::uint32_t rowsAtLastReport_ = 0;
    std::exception_ptr pending_;  // from the clock or the redraw request
};

void JpegDecoderRun::ReadHeaderStep(JpegDecoderRun& d) {
    jpeg_decompress_struct& c = d.cinfo_;
    jpeg_create_decompress(&c);
    if (d.input_.read) {
        d.pull_.input = &d.input_;
        d.pull_.pub.init_source = &PullSource::Init;
        d.pull_.pub.fill_input_buffer = &PullSource::Fill;
        d.pull_.pub.skip_input_data = &PullSource::Skip;
        d.pull_.pub.resync_to_restart = jpeg_resync_to_restart;
        d.pull_.pub.term_source = &PullSource::Term;
        c.src = &d.pull_.pub;
    } else {
        // jpeg_mem_src counts in unsigned long; a file beyond that reads as cut short.
        const auto size = static_cast<unsigned long>(std::min<std::size_t>(d.input_.bytes.size(), ULONG_MAX));
        jpeg_mem_src(&c, d.input_.bytes.data(), size);
    }
    jpeg_read_header(&c, TRUE);

    // Full size when it fits, the best IDCT, smoothing; libjpeg's defaults otherwise.
    c.dct_method = JDCT_FLOAT;
    c.do_block_smoothing = TRUE;
    c.buffered_image = FALSE;
    if (d.options_.palette) {
        c.quantize_colors = TRUE;
        c.desired_number_of_colors = kJpegPaletteColours;
        // Only greyscale and colour are quantised; libjpeg refuses to turn anything
        // else (two components, CMYK) into colour, with its own code.
        if (c.jpeg_color_space != JCS_GRAYSCALE) c.out_color_space = JCS_RGB;
    } else {
        // Straight into a DIB's byte order; greyscale pictures are widened to it.
        c.out_color_space = JCS_EXT_BGR;
    }
    c.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(d.options_.budget.bytes, LONG_MAX));

    // The largest scale that fits. A palette picture that does not fit with libjpeg's
    // two-pass quantiser, which keeps every output sample for its second pass, uses
    // the one-pass quantiser, which keeps nothing.
    d.scale_ = 0;
    for (int denominator : kScales) {
        if (denominator < d.options_.leastScaleDenominator) continue;
        for (boolean twoPass : {TRUE, FALSE}) {
            c.scale_num = 1;
            c.scale_denom = static_cast<unsigned>(denominator);
            c.two_pass_quantize = twoPass;
            jpeg_calc_output_dimensions(&c);
            if (d.FitsBudget()) {
                d.scale_ = denominator;
                break;
            }
            if (!c.quantize_colors) break;
        }
        if (d.scale_ != 0) break;
    }
    d.multiScan_ = jpeg_has_multiple_scans(&c);
}

// The output rows and libjpeg's whole-picture buffers within the budget, at the
// scale last set.
bool JpegDecoderRun::FitsBudget() {
    jpeg_decompress_struct& c = cinfo_;
    const std::uint64_t width = c.output_width;
    const std::uint64_t height = c.output_height;
    const unsigned bitsPerPixel = options_.palette ? 8 : 24;
    const PixelBudget& budget = options_.budget;
    if (!FitsPixelBudget(width, height, bitsPerPixel, budget)) return false;
    std::uint64_t bytes = base::DibRowStride(width, bitsPerPixel) * height;
    if (jpeg_has_multiple_scans(&c)) {
        // The whole picture's coefficients, at full size whatever the scale: one block
        // of 64 coefficients per 8 x 8 samples of each component.
        for (int i = 0; i < c.num_components; ++i) {
            const jpeg_component_info& comp = c.comp_info[i];
            bytes += RoundUp(comp.width_in_blocks, static_cast<std::uint64_t>(comp.h_samp_factor)) *
                     RoundUp(comp.height_in_blocks, static_cast<std::uint64_t>(comp.v_samp_factor)) * sizeof(JBLOCK);
        }
    }
    if (c.quantize_colors && c.two_pass_quantize && c.out_color_components == 3) {
        // The two-pass quantiser keeps every output sample for its second pass.
        bytes += width * 3 * RoundUp(height, static_cast<std::uint64_t>(c.max_v_samp_factor));
    }
    return bytes <= budget.bytes;
}

std::uint8_t* JpegDecoderRun::RowAt(std::uint32_t row) {
    if (spaceLeft_ == 0) {
        space_ = sink_->Space(row);
        spaceRow_ = row;
        spaceLeft_ = std::min(std::max<std::uint32_t>(space_.count, 1), cinfo_.output_height - row);
    }
    return space_.first + static_cast<std::ptrdiff_t>(row - spaceRow_) * space_.step;
}

void JpegDecoderRun::ReadRowsStep(JpegDecoderRun& d) {
    jpeg_decompress_struct& c = d.cinfo_;
    // Output rows of one row of MCUs.
    const std::uint32_t mcuRows = static_cast<std::uint32_t>(c.max_v_samp_factor * c.min_DCT_scaled_size);
    while (c.output_scanline < c.output_height && !d.pending_) {
        JSAMPROW rows[kRowsPerRead];
        d.RowAt(c.output_scanline);
        const std::uint32_t count = std::min(kRowsPerRead, d.spaceLeft_);
        const std::uint32_t first = c.output_scanline - d.spaceRow_;
        for (std::uint32_t i = 0; i < count; ++i)
            rows[i] = d.space_.first + static_cast<std::ptrdiff_t>(first + i) * d.space_.step;
        const JDIMENSION got = jpeg_read_scanlines(&c, rows, count);
        d.spaceLeft_ -= std::min<std::uint32_t>(got, d.spaceLeft_);
        d.rows_ = c.output_scanline;
        d.sink_->Decoded(d.rows_);

        // A single scan whose data has run out up to the end of the image decodes as
        // zeros from there on: every later row is the same. Once the rows that may
        // still mix in decoded data are out, the last one stands for the rest.
        if (!d.multiScan_ && d.err_.ranOut && c.unread_marker == JPEG_EOI && got > 0) {
            if (d.endSeenAt_ == 0) d.endSeenAt_ = d.rows_;
            if (d.rows_ >= d.endSeenAt_ + 3 * mcuRows && d.rows_ < c.output_height) {
                d.fillRow_ = rows[got - 1];
                return;
            }
        }
    }
}

void JpegDecoderRun::FillRest() {
    const std::size_t bytes = static_cast<std::size_t>(cinfo_.output_width) *
                              static_cast<std::size_t>(cinfo_.output_components);
    const std::vector<std::uint8_t> last(fillRow_, fillRow_ + bytes);
    if (sink_->Repeat(rows_, last)) return;
    while (rows_ < cinfo_.output_height) {
        std::copy(last.begin(), last.end(), RowAt(rows_));
        --spaceLeft_;
        sink_->Decoded(++rows_);
    }
}

int JpegDecoderRun::Decode(JpegRowSink& sink) {
    if (const int code = ReadHeader()) return code;
    if (scale_ == 0) return JERR_IMAGE_TOO_BIG;
    // (The scale and the quantiser chosen are still set.)

    progress_.progress_monitor = &JpegDecoderRun::OnProgress;
    cinfo_.progress = &progress_;
    sink_ = &sink;

    JpegLayout layout;
    layout.width = cinfo_.output_width;
    layout.height = cinfo_.output_height;
    layout.scaleDenominator = scale_;
    layout.bitsPerPixel = options_.palette ? 8 : 24;
    sink.Prepare(layout);

    if (!RunGuarded(err_, &StartStep, *this)) return Fail();
    if (pending_) std::rethrow_exception(pending_);

    std::vector<JpegColour> palette;
    if (options_.palette) {
        // The colour map has one row per output component: 1 (grey) or 3 (red,
        // green, blue); nothing else is turned into a palette.
        const int components = cinfo_.out_color_components;
        if (components != 1 && components != 3) return JERR_CONVERSION_NOTIMPL;
        const int colours = std::clamp(cinfo_.actual_number_of_colors, 0, kJpegPaletteColours);
        palette.resize(static_cast<std::size_t>(colours));
        for (int i = 0; i < colours; ++i) {
            JpegColour& entry = palette[static_cast<std::size_t>(i)];
            entry.red = cinfo_.colormap[0][i];
            entry.green = cinfo_.colormap[components == 3 ? 1 : 0][i];
            entry.blue = cinfo_.colormap[components == 3 ? 2 : 0][i];
        }
    }
    sink.Start(palette);

    if (!RunGuarded(err_, &ReadRowsStep, *this)) return Fail();
    if (pending_) std::rethrow_exception(pending_);
    if (fillRow_) {
        // Nothing is left to read: the end of the image is already in.
        FillRest();
        return 0;
    }
    // Markers after the image data are read here; a damaged one is still an error.
    if (!RunGuarded(err_, &FinishStep, *this)) return Fail();
    return 0;
}

void JpegDecoderRun::OnProgress(j_common_ptr cinfo) {
    // Too many scans: ends the decode through libjpeg's own error exit.
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kJpegScanLimit) {
        cinfo->err->msg_code = kJpegTooManyScans;
        (*cinfo->err->error_exit)(cinfo);
    }
    static_cast<JpegDecoderRun*>(cinfo->client_data)->Report();
}

int JpegDecoderRun::PercentDone() const {
    if (progress_.total_passes <= 0) return 0;
    const double pass = progress_.pass_limit > 0 ? static_cast<double>(progress_.pass_counter) /
                                                       static_cast<double>(progress_.pass_limit)
                                                 : 0.0;
    return static_cast<int>(100.0 * (progress_.completed_passes + pass) / progress_.total_passes);
}

void JpegDecoderRun::Report() noexcept {
    if (pending_ || !options_.clock) return;
    try {
        const std::uint32_t now = options_.clock();
        if (!clockStarted_) {
            clockStarted_ = true;
            lastReportTime_ = now;
            return;
        }
        if (now - lastReportTime_ < kReportInterval) return;
        const int percent = PercentDone();
        if (percent == lastPercent_) return;
        lastReportTime_ = now;
        lastPercent_ = percent;
        const bool wantsRedraw = rows_ - rowsAtLastReport_ >= kRedrawRows;
        rowsAtLastReport_ = rows_;
        if (wantsRedraw && options_.redraw) options_.redraw();
    } catch (...) {
        pending_ = std::current_exception();
    }
}

}  // namespace

int ReadJpegHeader(const JpegInput& input, const JpegDecodeOptions& options, JpegHeader& header) {
    JpegDecoderRun run(input, options);
    if (const int code = run.ReadHeader()) return code;
    header = run.Header();
    return 0;
}

int DecodeJpeg(const JpegInput& input, const JpegDecodeOptions& options, JpegRowSink& sink) {
    JpegDecoderRun run(input, options);
    return run.Decode(sink);
}

}  // namespace graphics
