// Pictures the system's own decoders read (the Windows Imaging Component): PNG, GIF,
// TIFF, ICO and whatever else is installed. The first frame is decoded at once, at
// load, into a 24-bit DIB, composed over a background colour, by the codecs in a
// decoding process (decoder_process.h); the program only reads the file's header.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/decoder_process.h"
#include "graphics/dib_view.h"
#include "graphics/picture.h"
#include "graphics/pixel_budget.h"
#include "graphics/stretch_dib.h"

namespace graphics {

// A frame of more than this many times the budget's pixels is refused rather than
// decoded reduced: the system's decoders read every pixel of a frame to reduce it,
// and four times the program's budget (2^30 pixels) takes seconds already.
inline constexpr std::uint64_t kSystemReduceLimit = 4;

// The size a frame of width x height is decoded at: its own when its 24-bit pixels fit
// the pixel budget, else the largest of the same proportions that does (at least one
// pixel each way). A frame of more than kSystemReduceLimit times the budget's pixels
// gives a zero size (refused).
struct FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
FrameSize SystemDecodeSize(std::uint32_t width, std::uint32_t height, const PixelBudget& budget = kPixelBudget);

// A frame decoded by the system: a bottom-up 24-bit DIB, its rows in the section the
// decoding process wrote them into.
class SystemPicture : public Picture {
public:
    SystemPicture(std::vector<std::uint8_t> info, SharedPixels bits, const DrawOptions& drawing = {})
        : Picture(drawing), info_(std::move(info)), bits_(std::move(bits)) {}
    int Width() const override;
    int Height() const override;
    void Draw(HDC dc, const RECT& dest) override { smoothed_.Draw(dc, dest, GetDib(), Drawing()); }
    void Prepare(const RECT& dest, const CancelCheck&) override { smoothed_.Prepare(dest, GetDib(), Drawing()); }
    std::uint64_t PixelBytes(const RECT&) const override { return bits_.Size(); }
    DibView GetDib() const { return DibView(info_, std::span<const std::uint8_t>(bits_.Data(), bits_.Size())); }

private:
    std::vector<std::uint8_t> info_;  // a BITMAPINFOHEADER
    SharedPixels bits_;
    SmoothedCopy smoothed_;
};

// Opens the file for reading with writing by others shut out (base::FileOpenError
// when it cannot be) and reads the size its header declares (declared_size.h): a
// frame past the program's pixel budget at its declared depth is refused there, and
// no codec sees the file. Otherwise the decoding process lets the system pick the
// decoder by the file's content and decodes its first frame (GIF: the first frame;
// TIFF: the first page) to 32-bit premultiplied pixels, composed over `background`
// into a bottom-up 24-bit DIB, drawn as `drawing` says. A frame over `budget` is decoded reduced to
// SystemDecodeSize by the system's scaler (IWICBitmapScaler, Fant mode); its
// full-size pixels are never held. Throws InvalidPictureError("Bitmap image is not
// valid") for a frame that is refused, for no decoder, for any failure of the codec
// and for a decoding process that fails or passes a limit. The program always decodes
// within its own budget and the default options; tests pass a smaller budget, other
// limits and the faults the process must survive.
std::unique_ptr<SystemPicture> LoadSystemPicture(const std::string& path, COLORREF background,
                                                 const DrawOptions& drawing = {},
                                                 const PixelBudget& budget = kPixelBudget,
                                                 const DecodeOptions& options = {});

// Where the rows of a frame go: the size to decode at and memory for that many
// bottom-up 24-bit DIB rows (DibRowStride(width, 24) * height bytes).
struct FrameTarget {
    FrameSize size;
    std::uint8_t* rows = nullptr;
};

// In the decoding process: lets the system pick the decoder for the stream's content,
// tells `place` the first frame's size and decodes the frame into what it answers
// (through the scaler when that is smaller), composed over `background`. Throws
// InvalidPictureError for any failure of the codec; `place` may throw to stop.
void DecodeFirstFrame(IStream& stream, COLORREF background,
                      const std::function<FrameTarget(std::uint32_t width, std::uint32_t height)>& place);

}  // namespace graphics
