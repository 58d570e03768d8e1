// Fuzz target of the BMP reader. A finding is anything but a picture in the normal
// form or "Bitmap image is not valid": a sanitizer report, another exception, a
// picture that breaks the reader's own promises, a timeout or too much memory.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz_support.h"
#include "graphics/bmp_reader.h"
#include "graphics/picture_error.h"

namespace {

bool MasksApart(const std::array<std::uint32_t, 3>& masks) {
    return (masks[0] & masks[1]) == 0 && (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0 &&
           (masks[0] | masks[1] | masks[2]) != 0;
}

void Check(const graphics::BmpImage& image) {
    fuzz::Require(graphics::BmpDepthSupported(image.bitsPerPixel), "a supported depth");
    fuzz::Require(image.width >= 1 && image.width <= INT32_MAX, "width in 1 .. 2^31 - 1");
    fuzz::Require(image.height >= 1 && image.height <= INT32_MAX, "height in 1 .. 2^31 - 1");
    fuzz::Require(graphics::FitsPixelBudget(image.width, image.height, image.bitsPerPixel, fuzz::kBmpBudget),
                  "within the budget");
    fuzz::Require(image.pixels.size() == base::DibRowStride(image.width, image.bitsPerPixel) * image.height,
                  "rows of the padded size");
    if (image.bitsPerPixel <= 8) {
        fuzz::Require(!image.colours.empty() && image.colours.size() <= (1u << image.bitsPerPixel),
                      "a colour table of 1 to 2^bits entries");
    } else {
        fuzz::Require(image.colours.empty(), "no colour table above 8 bits");
    }
    if (image.bitFields) {
        fuzz::Require(image.bitsPerPixel == 16 || image.bitsPerPixel == 32, "bit fields at 16 or 32 bits");
        fuzz::Require(MasksApart(image.masks), "masks apart and not all empty");
        if (image.bitsPerPixel == 16)
            fuzz::Require(((image.masks[0] | image.masks[1] | image.masks[2]) >> 16) == 0,
                          "16-bit masks inside 16 bits");
    } else {
        fuzz::Require(image.masks == std::array<std::uint32_t, 3>{}, "no masks without bit fields");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Check(graphics::ReadBmp(std::span<const std::uint8_t>(data, size), fuzz::kBmpBudget));
    } catch (const graphics::InvalidPictureError& e) {
        fuzz::Require(std::strcmp(e.what(), graphics::kInvalidBitmapMessage) == 0,
                      "only \"Bitmap image is not valid\"");
    }
    return 0;
}
