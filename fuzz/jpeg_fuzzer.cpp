// Fuzz target of the JPEG path: the header read and the whole decode driver over
// the host's libjpeg-turbo, as the program runs them. Each input is decoded twice:
// from memory to 24 bits, and pulled through the reader callback in small pieces to
// 8-bit palette output, with progress reports and redraw requests (one of which
// throws). A finding is a sanitizer report (leaks included), an exception, a broken
// promise of the decoder to its sink, a timeout or too much memory; libjpeg's error
// codes are answers, not findings.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "graphics/jpeg_decoder.h"

namespace {

// Takes the rows one at a time into a buffer of exactly one row, so that nothing
// of the picture's size is allocated here and a row written past its end shows.
class OneRowSink : public graphics::JpegRowSink {
public:
    explicit OneRowSink(const graphics::JpegHeader& header) : header_(header) {}

    void Prepare(const graphics::JpegLayout& layout) override {
        fuzz::Require(!prepared_, "Prepare once");
        prepared_ = true;
        layout_ = layout;
        fuzz::Require(layout.bitsPerPixel == 24 || layout.bitsPerPixel == 8, "24 or 8 bits per pixel");
        const int d = layout.scaleDenominator;
        fuzz::Require(d == 1 || d == 2 || d == 4 || d == 8, "a scale of 1/1, 1/2, 1/4 or 1/8");
        fuzz::Require(d == header_.scaleDenominator, "the scale the header promised");
        fuzz::Require(layout.width >= 1 && layout.height >= 1, "a picture of at least one pixel");
        fuzz::Require(layout.width == (header_.width + d - 1) / d && layout.height == (header_.height + d - 1) / d,
                      "the full size divided by the scale, rounded up");
        fuzz::Require(graphics::FitsPixelBudget(layout.width, layout.height, layout.bitsPerPixel, fuzz::kJpegBudget),
                      "the output within the budget");
        row_.assign(std::size_t{layout.width} * layout.bitsPerPixel / 8, 0);
    }

    void Start(std::span<const graphics::JpegColour> palette) override {
        fuzz::Require(prepared_ && !started_, "Start once, after Prepare");
        started_ = true;
        if (layout_.bitsPerPixel == 24) {
            fuzz::Require(palette.empty(), "no palette at 24 bits");
        } else {
            fuzz::Require(!palette.empty() && palette.size() <= graphics::kJpegPaletteColours,
                          "1 to 236 colours at 8 bits");
        }
        colours_ = palette.size();
    }

    graphics::JpegRowSpace Space(std::uint32_t row) override {
        fuzz::Require(started_, "rows only after Start");
        fuzz::Require(row == delivered_ && row < layout_.height, "rows asked for in order, inside the picture");
        asked_ = row;
        return {row_.data(), static_cast<std::ptrdiff_t>(row_.size()), 1};
    }

    void Decoded(std::uint32_t rows) override {
        fuzz::Require(rows >= delivered_ && rows <= asked_ + 1, "rows decoded in order, only into the room given");
        if (rows == delivered_) return;
        delivered_ = rows;
        if (layout_.bitsPerPixel == 8)
            for (std::uint8_t index : row_) fuzz::Require(index < colours_, "palette indexes inside the palette");
    }

    std::uint32_t Delivered() const { return delivered_; }
    const graphics::JpegLayout& Layout() const { return layout_; }
    bool Prepared() const { return prepared_; }

private:
    graphics::JpegHeader header_;
    graphics::JpegLayout layout_;
    std::vector<std::uint8_t> row_;
    std::size_t colours_ = 0;
    bool prepared_ = false;
    bool started_ = false;
    std::uint32_t asked_ = 0;
    std::uint32_t delivered_ = 0;
};

// What the redraw request throws to end a decode, as the window's may.
struct RedrawStop {};

// Reads the header, then decodes, each from a fresh input as the program does. The
// clock moves half a second at every look, so progress reports and redraw requests
// come as often as their rules let them; the redraw request numbered stopAtRedraw
// (0: none) throws.
template <class MakeInput>
void Decode(MakeInput makeInput, bool palette, int stopAtRedraw) {
    const OneRowSink* decoding = nullptr;
    int redraws = 0;
    graphics::JpegDecodeOptions options;
    options.palette = palette;
    options.budget = fuzz::kJpegBudget;
    options.clock = [now = std::uint32_t{0}]() mutable { return now += 500; };
    options.redraw = [&] {
        fuzz::Require(decoding != nullptr && decoding->Prepared(), "redraw requests only while decoding");
        if (++redraws == stopAtRedraw) throw RedrawStop{};
    };
    graphics::JpegHeader header;
    if (graphics::ReadJpegHeader(makeInput(), options, header) != 0) return;
    fuzz::Require(header.width >= 1 && header.height >= 1 && header.width <= 65500 && header.height <= 65500,
                  "a header size libjpeg allows");
    fuzz::Require(header.components >= 1 && header.components <= 10, "1 to 10 components");
    fuzz::Require(redraws == 0, "no redraw request while reading the header");

    OneRowSink sink(header);
    decoding = &sink;
    int code = 0;
    try {
        code = graphics::DecodeJpeg(makeInput(), options, sink);
    } catch (const RedrawStop&) {
        fuzz::Require(redraws == stopAtRedraw, "the redraw request's exception goes out of the decode");
        return;
    }
    fuzz::Require(stopAtRedraw == 0 || redraws < stopAtRedraw, "a decode ends when the redraw request throws");
    if (header.scaleDenominator == 0) {
        fuzz::Require(code != 0 && !sink.Prepared(), "a picture too big at 1/8 fails before anything is prepared");
        return;
    }
    if (code == 0)
        fuzz::Require(sink.Prepared() && sink.Delivered() == sink.Layout().height, "a complete decode has every row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Decode([&] { return graphics::JpegInput{std::span<const std::uint8_t>(data, size), {}, {}}; }, false, 0);

    // The same file pulled through the reader in pieces of 1 to 8 bytes, to palette
    // output, with the first redraw request throwing.
    std::size_t position = 0;
    Decode(
        [&] {
            position = 0;
            graphics::JpegInput pulled;
            pulled.read = [&](std::uint8_t* buffer, std::size_t room) {
                const std::size_t piece = std::min({room, size - position, std::size_t{1} + position % 8});
                if (piece > 0) std::memcpy(buffer, data + position, piece);
                position += piece;
                return piece;
            };
            pulled.rewind = [&] {
                position = 0;
                return true;
            };
            return pulled;
        },
        true, 1);
    return 0;
}
