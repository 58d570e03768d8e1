// Fuzz target of the BMP reader. A finding is anything but a picture in the normal
// form or "Bitmap image is not valid": a sanitizer report, another exception, a
// picture that breaks the reader's own promises, a timeout or too much memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "graphics/bmp_reader.h"
#include "graphics/picture_error.h"
#include "graphics/pixel_budget.h"

namespace {

// The fuzz budget: far below the program's, so that a small file claiming a large
// picture costs microseconds, not the zero-filling of hundreds of megabytes. What
// lies between the two is the same code with larger numbers; the program's own
// budget is tested in tests/graphics.
constexpr graphics::PixelBudget kFuzzBudget{std::uint64_t{4} << 20, std::uint64_t{1} << 20};

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "bmp_fuzzer: broken promise: %s\n", what);
    std::abort();
}

bool MasksApart(const std::array<std::uint32_t, 3>& masks) {
    return (masks[0] & masks[1]) == 0 && (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0 &&
           (masks[0] | masks[1] | masks[2]) != 0;
}

void Check(const graphics::BmpImage& image) {
    Require(graphics::BmpDepthSupported(image.bitsPerPixel), "a supported depth");
    Require(image.width >= 1 && image.width <= INT32_MAX, "width in 1 .. 2^31 - 1");
    Require(image.height >= 1 && image.height <= INT32_MAX, "height in 1 .. 2^31 - 1");
    Require(graphics::FitsPixelBudget(image.width, image.height, image.bitsPerPixel, kFuzzBudget), "within the budget");
    Require(image.pixels.size() == graphics::DibRowBytes(image.width, image.bitsPerPixel) * image.height,
            "rows of the padded size");
    if (image.bitsPerPixel <= 8) {
        Require(!image.colours.empty() && image.colours.size() <= (1u << image.bitsPerPixel),
                "a colour table of 1 to 2^bits entries");
    } else {
        Require(image.colours.empty(), "no colour table above 8 bits");
    }
    if (image.bitFields) {
        Require(image.bitsPerPixel == 16 || image.bitsPerPixel == 32, "bit fields at 16 or 32 bits");
        Require(MasksApart(image.masks), "masks apart and not all empty");
        if (image.bitsPerPixel == 16)
            Require(((image.masks[0] | image.masks[1] | image.masks[2]) >> 16) == 0, "16-bit masks inside 16 bits");
    } else {
        Require(image.masks == std::array<std::uint32_t, 3>{}, "no masks without bit fields");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Check(graphics::ReadBmp(std::span<const std::uint8_t>(data, size), kFuzzBudget));
    } catch (const graphics::InvalidPictureError& e) {
        Require(std::strcmp(e.what(), graphics::kInvalidBitmapMessage) == 0, "only \"Bitmap image is not valid\"");
    }
    return 0;
}
