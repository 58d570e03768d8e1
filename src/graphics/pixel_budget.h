// The one limit every decoded picture is held to, whatever its kind and whether it
// goes to the window or to the wallpaper: at most 512 MiB of pixel data and at most
// 2^28 pixels. Plain C++: the readers that build on the host include it too.
#pragma once

#include <cstdint>

#include "base/dib_row.h"

namespace graphics {

// Pixel data of one decoded picture, in bytes: rows padded to 4 bytes, as a DIB
// holds them.
inline constexpr std::uint64_t kPixelBudgetBytes = std::uint64_t{512} << 20;
// Pixels of one decoded picture, whatever their depth.
inline constexpr std::uint64_t kPixelBudgetPixels = std::uint64_t{1} << 28;

// A limit of that kind. The program holds every picture to kPixelBudget; the fuzz
// targets pass a smaller one, so that a small file claiming a large picture costs
// them little time.
struct PixelBudget {
    std::uint64_t bytes = kPixelBudgetBytes;
    std::uint64_t pixels = kPixelBudgetPixels;
};
inline constexpr PixelBudget kPixelBudget{};

// True when a picture of width × height pixels at bitsPerPixel (1 to 32), its rows
// padded to 4 bytes, keeps within both limits of the budget. Any 64-bit width and
// height may be asked: nothing overflows. A picture without pixels (a zero side)
// fits.
constexpr bool FitsPixelBudget(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel,
                               const PixelBudget& budget = kPixelBudget) noexcept {
    if (width == 0 || height == 0) return true;
    if (width > budget.pixels || height > budget.pixels) return false;
    if (width > budget.pixels / height) return false;
    return base::DibRowStride(width, bitsPerPixel) <= budget.bytes / height;
}

}  // namespace graphics
