// Driving libjpeg: the decoder's set-up, its error handling, the choice of scale
// within the pixel budget, the limit on progressive scans and the row loop. The
// picture view (rows into a DIB) and the BMP file conversion (rows into the file)
// both decode through here, with the same parameters. Plain C++ over libjpeg,
// without Windows headers, so that it also builds on the host for fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "graphics/picture_error.h"
#include "graphics/pixel_budget.h"

namespace graphics {

// Quantised (8-bit) output has at most this many colours.
inline constexpr int kJpegPaletteColours = 236;
// A progressive file with more scans than this is refused: encoders write about ten,
// and every scan is another pass over the whole picture.
inline constexpr int kJpegScanLimit = 100;
// A multi-scan file whose scans together decode more blocks than this many passes
// over the most blocks the budget admits (libjpeg keeps every block's coefficients,
// 128 bytes each, whatever the scale) is refused the same way: every scan visits
// every block of its components at full size, so it is the scans times the blocks
// that takes the time, not the scans alone. Encoders visit a block about six times.
// A file is counted before any decoding, from its scan headers.
inline constexpr int kJpegBlockPasses = 10;
// The message code of those refusals. libjpeg's own codes are below 1000; 1000 is where
// libjpeg leaves room for an application's own messages.
inline constexpr int kJpegTooManyScans = 1000;

// The compressed file: its bytes in memory, or, when `read` is set, pulled through it.
// read(buffer, size) copies up to size bytes from where the previous call stopped and
// returns how many; 0 at the end of the file (a read error counts as the end).
// rewind() goes back to the file's first byte, false when it cannot: a pulled
// multi-scan file is read through once to count its scans before libjpeg decodes
// any, then from its start again (without rewind, or when it fails, such a file fails
// with JERR_FILE_READ). Neither may throw.
struct JpegInput {
    std::span<const std::uint8_t> bytes;
    std::function<std::size_t(std::uint8_t* buffer, std::size_t size)> read;
    std::function<bool()> rewind;
};

struct JpegDecodeOptions {
    // What the scale is chosen against: the program's budget, or a smaller one (the
    // fuzz target's).
    PixelBudget budget = kPixelBudget;
    // The blocks the scans of a multi-scan file may decode together: by default
    // kJpegBlockPasses times the blocks the budget's bytes hold.
    std::uint64_t scanBlockLimit = 0;  // 0: the default
    // 8-bit output: indexes into a colour table of at most kJpegPaletteColours
    // entries chosen by libjpeg's quantiser. Off: 24-bit output.
    bool palette = false;
    // Decode at 1/leastScaleDenominator of full size or smaller (1, 2, 4 or 8): a
    // caller that shrinks the picture anyway skips the pixels it would average away.
    int leastScaleDenominator = 1;
    // Progress reports while decoding (both optional). clock() gives milliseconds.
    // redraw() is asked for at most once per 500 ms of clock() (the first progress
    // call of a decode only starts that clock), only when the whole percentage of
    // work done has changed since the last report, and only when at least 4 rows
    // came since the previous report.
    std::function<std::uint32_t()> clock;
    std::function<void()> redraw;
    // Asked at each of libjpeg's progress reports (every call for rows, and every row
    // of blocks while the scans of a multi-scan file are read in): true ends the decode
    // there with DecodeCancelled. Empty: never. It may be asked from the decoding thread
    // only; whoever cancels from another thread sets what it reads (an atomic flag).
    std::function<bool()> cancelled;
};

struct JpegHeader {
    std::uint32_t width = 0;  // full size
    std::uint32_t height = 0;
    int components = 0;      // colour components in the file
    bool greyscale = false;  // one component, read by libjpeg as greyscale
    // The scale DecodeJpeg will decode at with the same options: 1, 2, 4 or 8 (as in
    // 1/2, 1/4, 1/8), the largest whose pixels fit the budget; 0 when the picture
    // does not fit even at 1/8.
    int scaleDenominator = 0;
    // How the picture is meant to be shown (exif_orientation.h): the Orientation tag of
    // the file's first Exif segment, 1 to 8; 1 when there is none or it is damaged.
    // The decoder itself always delivers the rows as stored.
    int orientation = 1;
};

// The largest of libjpeg's reduced scales (2, 4 or 8, as in 1/2, 1/4, 1/8) at which a
// picture of width x height, each side rounded up as libjpeg rounds it, still covers
// target width x target height; 1 when none does.
int CoveringScale(std::uint64_t width, std::uint64_t height, std::uint64_t targetWidth, std::uint64_t targetHeight);
// The scale smooth scaling decodes at: CoveringScale for a picture at least twice as
// large as the target in both directions, 1 for any other (and for an empty target).
int SmoothingScale(std::uint64_t width, std::uint64_t height, std::uint64_t targetWidth, std::uint64_t targetHeight);

// Reads the header only. Returns 0, or libjpeg's message code when it rejects the
// header (not a JPEG, empty, cut before the image data, unsupported frame, ...).
int ReadJpegHeader(const JpegInput& input, const JpegDecodeOptions& options, JpegHeader& header);

struct JpegColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The rows DecodeJpeg delivers.
struct JpegLayout {
    std::uint32_t width = 0;  // at the chosen scale
    std::uint32_t height = 0;
    int scaleDenominator = 1;  // 1, 2, 4 or 8
    // 24: blue, green, red bytes; 8: one index into the colour table per pixel.
    unsigned bitsPerPixel = 24;
};

// Room for rows, from a given row on.
struct JpegRowSpace {
    std::uint8_t* first = nullptr;  // where that row goes: width * bitsPerPixel / 8 bytes are written
    std::ptrdiff_t step = 0;        // bytes from one row to the next; negative for bottom-up rows
    std::uint32_t count = 0;        // rows there is room for, at least 1
};

// Where the decoded rows go. Any call may throw; the decode then ends and the
// exception goes on out of DecodeJpeg.
class JpegRowSink {
public:
    virtual ~JpegRowSink() = default;
    // Once the scale is chosen, before libjpeg decodes anything.
    virtual void Prepare(const JpegLayout& layout) = 0;
    // Once libjpeg has started, before the first row: the colour table of 8-bit
    // output (empty for 24 bits).
    virtual void Start(std::span<const JpegColour> palette) = 0;
    // Room for rows from `row` (counted from the top) on. Asked again when that room
    // is used up. A sink may hand out one row at a time.
    virtual JpegRowSpace Space(std::uint32_t row) = 0;
    // Rows 0 to rows - 1 now hold their pixels.
    virtual void Decoded(std::uint32_t rows) = 0;
    // Every row from `row` to the last is the same as `pixels` (the data of the file
    // has run out, see DecodeJpeg). A sink that keeps them so returns true, and the
    // decode is complete; by default (false) each is written through Space and
    // Decoded as any other row.
    virtual bool Repeat(std::uint32_t row, std::span<const std::uint8_t> pixels) {
        (void)row;
        (void)pixels;
        return false;
    }
};

// Decodes the whole picture into the sink: at the largest scale that fits the pixel
// budget (1/1 when it fits), with the floating-point inverse DCT and block smoothing.
// The budget counts the output rows and libjpeg's own whole-picture buffers (the
// coefficients of a progressive or multi-scan file, the samples of the two-pass
// colour quantiser; a palette picture for which those do not fit is quantised in one
// pass instead). libjpeg's warnings are ignored. When the data of a single-scan file
// ends before its last row, libjpeg makes every row after that the same; the decoder
// then stops reading and hands that row to the sink for the rest (JpegRowSink::Repeat).
// The same holds for arithmetic coding, where libjpeg says nothing when the data ends
// (a file cut short, or a scan that reaches the end-of-image marker before its last
// row) and decodes zeros from there.
// Returns 0 when the picture is complete, or the code of the error that ended the
// decode: libjpeg's own; JERR_IMAGE_TOO_BIG when the picture does not fit even at
// 1/8; JERR_CONVERSION_NOTIMPL for palette output of a picture that is neither
// greyscale nor colour; kJpegTooManyScans (more scans than kJpegScanLimit, or
// scans over more blocks than JpegDecodeOptions::scanBlockLimit, counted from the
// scans' headers before any is decoded, after the sink's Prepare: a file in memory
// where it lies, a pulled one read through once first). Rows delivered before an error stay
// delivered. Throws std::bad_alloc, and what the sink, the clock or redraw threw;
// DecodeCancelled when JpegDecodeOptions::cancelled said so.
int DecodeJpeg(const JpegInput& input, const JpegDecodeOptions& options, JpegRowSink& sink);

}  // namespace graphics
