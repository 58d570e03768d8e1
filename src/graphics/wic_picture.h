// Pictures the system's own decoders read (the Windows Imaging Component): PNG, GIF,
// TIFF, ICO and whatever else is installed. The first frame is decoded at once, at
// load, into a 24-bit DIB, composed over a background colour; the decoder is released
// before the load returns.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dib_view.h"
#include "graphics/picture.h"
#include "graphics/pixel_budget.h"
#include "graphics/pixel_memory.h"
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

// A frame decoded by the system: a bottom-up 24-bit DIB, its rows in memory taken
// without clearing (PixelMemory), so that only the rows decoded cost pages.
class SystemPicture : public Picture {
public:
    SystemPicture(std::vector<std::uint8_t> info, PixelMemory bits) : info_(std::move(info)), bits_(std::move(bits)) {}
    int Width() const override;
    int Height() const override;
    void Draw(HDC dc, const RECT& dest) override { smoothed_.Draw(dc, dest, GetDib()); }
    DibView GetDib() const { return DibView(info_, std::span<const std::uint8_t>(bits_.Data(), bits_.Size())); }

private:
    std::vector<std::uint8_t> info_;  // a BITMAPINFOHEADER
    PixelMemory bits_;
    SmoothedCopy smoothed_;
};

// Opens the file for reading with writing by others shut out (base::FileOpenError
// when it cannot be), lets the system pick the decoder by the file's content, and
// decodes its first frame (GIF: the first frame; TIFF: the first page) to 32-bit
// premultiplied pixels, composed over `background` into a bottom-up 24-bit DIB. A
// frame over the pixel budget is decoded reduced to SystemDecodeSize by the system's
// scaler (IWICBitmapScaler, Fant mode); its full-size pixels are never held here.
// Throws InvalidPictureError("Bitmap image is not valid") for a frame that is
// refused, for no decoder, and for any failure of the codec. The program always
// decodes within its own budget; tests pass a smaller one.
std::unique_ptr<SystemPicture> LoadSystemPicture(const std::string& path, COLORREF background,
                                                 const PixelBudget& budget = kPixelBudget);

}  // namespace graphics
