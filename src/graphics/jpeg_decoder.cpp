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
#include "graphics/exif_orientation.h"
#include "graphics/pixel_budget.h"

namespace graphics {
namespace {

constexpr std::uint32_t kReportInterval = 500;  // ms of clock() between progress reports
constexpr std::uint32_t kRedrawRows = 4;        // rows since the last report that make a redraw
constexpr std::uint32_t kRowsPerRead = 16;      // scanlines asked of libjpeg per call
constexpr std::size_t kPullBufferSize = 64 * 1024;
constexpr int kScales[] = {1, 2, 4, 8};  // libjpeg's reduced scales, largest first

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
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<ErrorManager*>(cinfo->err)->ranOut = true;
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

    // At the start of a header read, the first or again after a rewind: nothing is
    // buffered yet.
    static void Init(j_decompress_ptr cinfo) {
        auto* src = reinterpret_cast<PullSource*>(cinfo->src);
        src->pub.next_input_byte = nullptr;
        src->pub.bytes_in_buffer = 0;
        src->startOfFile = true;
    }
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

// The blocks one scan over these components decodes: a scan of one component its
// blocks, an interleaved scan whole MCUs (the blocks of each component's sampling
// factors, the picture rounded up to MCUs).
std::uint64_t ScanBlocks(const jpeg_decompress_struct& c, const jpeg_component_info* const* components, int count) {
    if (count == 1) return std::uint64_t{components[0]->width_in_blocks} * components[0]->height_in_blocks;
    const std::uint64_t mcuWidth = static_cast<std::uint64_t>(c.max_h_samp_factor) * DCTSIZE;
    const std::uint64_t mcuHeight = static_cast<std::uint64_t>(c.max_v_samp_factor) * DCTSIZE;
    const std::uint64_t mcus =
        (c.image_width + mcuWidth - 1) / mcuWidth * ((c.image_height + mcuHeight - 1) / mcuHeight);
    std::uint64_t blocksPerMcu = 0;
    for (int i = 0; i < count; ++i)
        blocksPerMcu += static_cast<std::uint64_t>(components[i]->h_samp_factor) *
                        static_cast<std::uint64_t>(components[i]->v_samp_factor);
    return mcus * blocksPerMcu;
}

// The scans of a file, counted from their headers before libjpeg decodes any of
// them: how many, and the blocks they decode together. The file is fed in pieces as
// they come (all at once from memory, or pulled through the reader). The markers are
// found as libjpeg finds them: segments skipped by their length, and in the coded
// data a 0xFF followed by anything but a stuffed zero or a restart marker. A scan
// naming a component the frame lacks counts no blocks for it (libjpeg refuses it
// anyway). Counting stops at the end of the image, or once the scans pass the limits.
class ScanCounter {
public:
    ScanCounter(const jpeg_decompress_struct& c, std::uint64_t blockLimit) : c_(c), blockLimit_(blockLimit) {}

    // Takes the next bytes of the file, from its first on.
    void Feed(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size && !Done(); ++i) Step(data[i]);
    }
    // The file has no more bytes: a scan whose header was cut counts with what it had.
    void End() {
        if (state_ == State::ScanHeader && !header_.empty()) CountScan();
        state_ = State::End;
    }
    // Nothing more needs reading: the end of the image, or past a limit.
    bool Done() const { return state_ == State::End || PastLimits(); }
    bool PastLimits() const { return scans_ > kJpegScanLimit || blocks_ > blockLimit_; }

private:
    enum class State { Data, Marker, LengthHigh, LengthLow, ScanHeader, Skip, End };

    void Step(std::uint8_t byte) {
        switch (state_) {
        case State::Data:
            if (byte == 0xFF) state_ = State::Marker;
            return;
        case State::Marker:
            if (byte == 0xFF) return;                                              // a fill byte before a marker
            if (byte == 0x00 || byte == 0x01 || (byte >= 0xD0 && byte <= 0xD8)) {  // no segment
                state_ = State::Data;
            } else if (byte == 0xD9) {  // the end of the image
                state_ = State::End;
            } else {
                marker_ = byte;
                state_ = State::LengthHigh;
            }
            return;
        case State::LengthHigh:
            length_ = static_cast<std::size_t>(byte) << 8;
            state_ = State::LengthLow;
            return;
        case State::LengthLow:
            length_ |= byte;
            // What follows the length bytes; a length below 2 leaves nothing to skip.
            left_ = length_ >= 2 ? length_ - 2 : 0;
            header_.clear();
            if (marker_ == 0xDA && left_ > 0) {
                state_ = State::ScanHeader;
            } else {
                state_ = left_ > 0 ? State::Skip : State::Data;
            }
            return;
        case State::ScanHeader:
            // The component count and the components' ids, as far as the segment holds them.
            header_.push_back(byte);
            --left_;
            if (header_.size() == 1 + 2 * static_cast<std::size_t>(std::min<int>(header_[0], MAX_COMPS_IN_SCAN)) ||
                left_ == 0) {
                CountScan();
                state_ = left_ > 0 ? State::Skip : State::Data;
            }
            return;
        case State::Skip:
            if (--left_ == 0) state_ = State::Data;
            return;
        case State::End: return;
        }
    }

    void CountScan() {
        ++scans_;
        const int components = std::min<int>(header_[0], MAX_COMPS_IN_SCAN);
        const jpeg_component_info* inScan[MAX_COMPS_IN_SCAN] = {};
        int found = 0;
        for (int k = 0; k < components && 2 + 2 * static_cast<std::size_t>(k) <= header_.size(); ++k) {
            const int id = header_[1 + 2 * static_cast<std::size_t>(k)];
            for (int ci = 0; ci < c_.num_components; ++ci)
                if (c_.comp_info[ci].component_id == id) {
                    inScan[found++] = &c_.comp_info[ci];
                    break;
                }
        }
        if (found > 0) blocks_ += ScanBlocks(c_, inScan, found);
    }

    const jpeg_decompress_struct& c_;
    const std::uint64_t blockLimit_;
    State state_ = State::Data;
    std::uint8_t marker_ = 0;
    std::size_t length_ = 0;
    std::size_t left_ = 0;  // bytes of the segment still to come
    std::vector<std::uint8_t> header_;
    int scans_ = 0;
    std::uint64_t blocks_ = 0;
};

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
    int ReadHeader() {
        if (!RunGuarded(err_, &CreateStep, *this)) return err_.pub.msg_code;
        return RunGuarded(err_, &ReadHeaderStep, *this) ? 0 : err_.pub.msg_code;
    }

    JpegHeader Header() const {
        JpegHeader h;
        h.width = cinfo_.image_width;
        h.height = cinfo_.image_height;
        h.components = cinfo_.num_components;
        h.greyscale = cinfo_.jpeg_color_space == JCS_GRAYSCALE;
        h.scaleDenominator = scale_;
        h.orientation = orientation_;
        return h;
    }

    int Decode(JpegRowSink& sink);

private:
    static void CreateStep(JpegDecoderRun& d);
    static void ReadHeaderStep(JpegDecoderRun& d);
    // The scans of a multi-scan file within the limits, counted from their headers
    // before libjpeg decodes any: 0 when they are, else the code that ends the decode.
    // A pulled file is read through once for the count, then from its start again.
    int CountScansFirst(bool& tooMuch);
    static void StartStep(JpegDecoderRun& d) { jpeg_start_decompress(&d.cinfo_); }
    static void FinishStep(JpegDecoderRun& d) { jpeg_finish_decompress(&d.cinfo_); }
    static void ReadRowsStep(JpegDecoderRun& d);
    // Where row `row` goes, asking the sink for room when what it gave is used up.
    std::uint8_t* RowAt(std::uint32_t row);
    // The rows after fillRow_, as copies of it.
    void FillRest();
    static void OnProgress(j_common_ptr cinfo);
    // True once the scans so far pass the scan limit or the block limit.
    bool TooMuchWork();
    std::uint64_t BlockLimit() const;

    bool FitsBudget();
    void Report() noexcept;
    // Whether the caller cancels the decode (a cancel check that throws counts as yes).
    bool CancelAsked() const noexcept {
        try {
            return options_.cancelled && options_.cancelled();
        } catch (...) {
            return true;
        }
    }
    int PercentDone() const;
    // libjpeg's code of the error that ended a step; DecodeCancelled when the caller
    // cancelled it.
    int Fail() const {
        if (cancelled_) throw DecodeCancelled();
        return err_.pub.msg_code;
    }

    const JpegInput& input_;
    const JpegDecodeOptions& options_;
    jpeg_decompress_struct cinfo_{};
    ErrorManager err_{};
    PullSource pull_;
    jpeg_progress_mgr progress_{};
    int scale_ = 0;
    int orientation_ = kOrientationAsStored;
    bool multiScan_ = false;
    // The rows are decoded from the data as they are read: a single scan, not read
    // whole beforehand (by the two-pass quantiser's first pass).
    bool rowsReadData_ = false;
    int countedScan_ = 0;           // the last scan whose blocks are in scanBlocks_
    std::uint64_t scanBlocks_ = 0;  // blocks the scans so far decode

    // Set while decoding rows.
    JpegRowSink* sink_ = nullptr;
    JpegRowSpace space_{};
    std::uint32_t spaceRow_ = 0;             // the row space_.first is for
    std::uint32_t spaceLeft_ = 0;            // rows of space_ not yet filled
    std::uint32_t rows_ = 0;                 // rows delivered
    std::uint32_t endSeenAt_ = 0;            // rows delivered when the data was seen to have run out
    const std::uint8_t* fillRow_ = nullptr;  // the row that stands for the rest

    // Progress reports.
    bool clockStarted_ = false;
    std::uint32_t lastReportTime_ = 0;
    int lastPercent_ = -1;
    std::uint32_t rowsAtLastReport_ = 0;
    std::exception_ptr pending_;  // from the clock or the redraw request
    bool cancelled_ = false;      // the caller's cancel ended the decode
};

void JpegDecoderRun::CreateStep(JpegDecoderRun& d) {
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
    // APP1 segments are kept (whole: a segment holds at most 65,533 bytes) for the
    // orientation in the first Exif one; the other kinds go as before (libjpeg reads
    // its own JFIF and Adobe segments and skips the rest).
    jpeg_save_markers(&c, JPEG_APP0 + 1, 0xFFFF);
}

void JpegDecoderRun::ReadHeaderStep(JpegDecoderRun& d) {
    jpeg_decompress_struct& c = d.cinfo_;
    d.orientation_ = kOrientationAsStored;
    jpeg_read_header(&c, TRUE);
    for (jpeg_saved_marker_ptr m = c.marker_list; m != nullptr; m = m->next) {
        const std::span<const std::uint8_t> payload(m->data, m->data_length);
        if (m->marker != JPEG_APP0 + 1 || !IsExifSegment(payload)) continue;  // XMP and others share APP1
        d.orientation_ = ReadExifOrientation(payload);
        break;
    }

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
        // still mix in decoded data are out, the last one stands for the rest. The
        // Huffman decoder warns when its data runs into a marker; the arithmetic
        // decoder takes a marker in the data as the end of it and goes on with zeros
        // without a word, so for it the end-of-image marker read (the file's, or the
        // one the source hands out once the file has no more bytes) is the sign.
        const bool dataEnded = d.err_.ranOut || c.arith_code;
        if (d.rowsReadData_ && dataEnded && c.unread_marker == JPEG_EOI && got > 0) {
            if (d.endSeenAt_ == 0) d.endSeenAt_ = d.rows_;
            if (d.rows_ >= d.endSeenAt_ + 3 * mcuRows && d.rows_ < c.output_height) {
                d.fillRow_ = rows[got - 1];
                return;
            }
        }
    }
}

void JpegDecoderRun::FillRest() {
    const std::size_t bytes =
        static_cast<std::size_t>(cinfo_.output_width) * static_cast<std::size_t>(cinfo_.output_components);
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

    // The scans of a multi-scan file are counted before libjpeg takes memory for their
    // coefficients and decodes any of them, wherever the file comes from.
    bool tooMuch = false;
    if (multiScan_) {
        if (const int code = CountScansFirst(tooMuch)) return code;
        if (!tooMuch && scale_ == 0) return JERR_IMAGE_TOO_BIG;  // the header read again
    }

    progress_.progress_monitor = &JpegDecoderRun::OnProgress;
    cinfo_.progress = &progress_;
    sink_ = &sink;

    JpegLayout layout;
    layout.width = cinfo_.output_width;
    layout.height = cinfo_.output_height;
    layout.scaleDenominator = scale_;
    layout.bitsPerPixel = options_.palette ? 8 : 24;
    sink.Prepare(layout);

    if (tooMuch) return kJpegTooManyScans;

    if (!RunGuarded(err_, &StartStep, *this)) return Fail();
    if (pending_) std::rethrow_exception(pending_);
    // Data already read to its end here was decoded in full beforehand (the two-pass
    // quantiser's first pass): the rows come from that pass's buffer, every one real.
    rowsReadData_ = !multiScan_ && cinfo_.unread_marker != JPEG_EOI;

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

int JpegDecoderRun::CountScansFirst(bool& tooMuch) {
    ScanCounter counter(cinfo_, BlockLimit());
    if (!input_.read) {
        counter.Feed(input_.bytes.data(), input_.bytes.size());
        counter.End();
        tooMuch = counter.PastLimits();
        return 0;
    }
    // Pulled: through the file once with the reader's buffer, libjpeg's bytes in it
    // given up; then the header again from the start, as the first time.
    if (!input_.rewind || !input_.rewind()) return JERR_FILE_READ;
    while (!counter.Done()) {
        const std::size_t got = input_.read(pull_.buffer.data(), pull_.buffer.size());
        if (got == 0) break;
        counter.Feed(pull_.buffer.data(), got);
    }
    counter.End();
    tooMuch = counter.PastLimits();
    if (tooMuch) return 0;  // the layout of the first header read stands for the refusal
    if (!input_.rewind()) return JERR_FILE_READ;
    jpeg_abort_decompress(&cinfo_);
    if (!RunGuarded(err_, &ReadHeaderStep, *this)) return Fail();
    return 0;
}

void JpegDecoderRun::OnProgress(j_common_ptr cinfo) {
    auto* run = static_cast<JpegDecoderRun*>(cinfo->client_data);
    // Too much work: ends the decode through libjpeg's own error exit. The scans were
    // counted from their headers before the decode began; this count of the scans
    // libjpeg itself reaches stands behind it.
    if (cinfo->is_decompressor && run->TooMuchWork()) {
        cinfo->err->msg_code = kJpegTooManyScans;
        (*cinfo->err->error_exit)(cinfo);
    }
    run->Report();
    // Cancelled: ends at once, also inside the scans jpeg_start_decompress reads in.
    if (cinfo->is_decompressor && run->CancelAsked()) {
        run->cancelled_ = true;
        (*cinfo->err->error_exit)(cinfo);
    }
}

bool JpegDecoderRun::TooMuchWork() {
    const jpeg_decompress_struct& c = cinfo_;
    if (c.input_scan_number > kJpegScanLimit) return true;
    // A single scan decodes each block once, as the rows need it: its work is the
    // picture's. The scans of a multi-scan file go into libjpeg's coefficients, each a
    // pass over the blocks of its components; a scan is counted whole at its first
    // report, before libjpeg decodes any of it.
    if (!multiScan_ || c.input_scan_number == countedScan_) return false;
    countedScan_ = c.input_scan_number;
    scanBlocks_ += ScanBlocks(c, c.cur_comp_info, c.comps_in_scan);
    return scanBlocks_ > BlockLimit();
}

std::uint64_t JpegDecoderRun::BlockLimit() const {
    return options_.scanBlockLimit ? options_.scanBlockLimit
                                   : kJpegBlockPasses * (options_.budget.bytes / sizeof(JBLOCK));
}

int JpegDecoderRun::PercentDone() const {
    if (progress_.total_passes <= 0) return 0;
    const double pass = progress_.pass_limit > 0
                            ? static_cast<double>(progress_.pass_counter) / static_cast<double>(progress_.pass_limit)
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

int CoveringScale(std::uint64_t width, std::uint64_t height, std::uint64_t targetWidth, std::uint64_t targetHeight) {
    int chosen = 1;
    for (int denominator : {2, 4, 8}) {
        const std::uint64_t across = (width + denominator - 1) / denominator;  // libjpeg rounds up
        const std::uint64_t down = (height + denominator - 1) / denominator;
        if (across < targetWidth || down < targetHeight) break;
        chosen = denominator;
    }
    return chosen;
}

int SmoothingScale(std::uint64_t width, std::uint64_t height, std::uint64_t targetWidth, std::uint64_t targetHeight) {
    if (targetWidth == 0 || targetHeight == 0) return 1;
    if (width / 2 < targetWidth || height / 2 < targetHeight) return 1;  // less than twice as large
    return CoveringScale(width, height, targetWidth, targetHeight);
}

}  // namespace graphics
