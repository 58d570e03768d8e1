// Fuzz target of the Exif orientation reader: each input is the payload of an APP1
// segment, as the JPEG decoder hands it over. A finding is a sanitizer report (a read
// outside the payload, an unsigned wrap), a timeout, or a broken promise: the answer
// is always an orientation of 1 to 8, the same for the same bytes, and its pixel
// mapping takes every shown pixel of a small picture to a different stored one.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "graphics/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> payload(data, size);
    const int orientation = graphics::ReadExifOrientation(payload);
    fuzz::Require(orientation >= 1 && orientation <= 8, "an orientation of 1 to 8");
    fuzz::Require(graphics::ReadExifOrientation(payload) == orientation, "the same answer for the same bytes");

    // A stored picture of 1 to 4 by 1 to 4 pixels, its size taken from the input.
    const std::uint64_t width = 1 + (size > 0 ? data[0] % 4 : 0);
    const std::uint64_t height = 1 + (size > 1 ? data[1] % 4 : 0);
    const graphics::PixelTurn turn = graphics::TurnOf(orientation);
    const graphics::TurnedSize shown = graphics::ShownSize(turn, width, height);
    fuzz::Require(shown.width * shown.height == width * height, "the shown picture has the stored one's pixels");
    std::vector<bool> hit(width * height, false);
    for (std::uint64_t y = 0; y < shown.height; ++y)
        for (std::uint64_t x = 0; x < shown.width; ++x) {
            const graphics::StoredPixel p = graphics::StoredPixelOf(turn, width, height, x, y);
            fuzz::Require(p.column < width && p.row < height, "a stored pixel inside the stored picture");
            fuzz::Require(!hit[p.row * width + p.column], "each stored pixel shown once");
            hit[p.row * width + p.column] = true;
        }
    return 0;
}
