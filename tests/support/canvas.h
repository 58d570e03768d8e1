// Drawing into memory and reading the pixels back, for the tests and the benchmarks:
// a 32-bit top-down DIB section selected into a memory DC, and colours compared with
// a tolerance.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/handles.h"

namespace testing_support {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A colour given as 0xRRGGBB (anything above those 24 bits ignored).
constexpr Rgb RgbOf(std::uint32_t rrggbb) {
    return {static_cast<int>(rrggbb >> 16 & 0xFF), static_cast<int>(rrggbb >> 8 & 0xFF),
            static_cast<int>(rrggbb & 0xFF)};
}

std::string ToString(const Rgb& colour);  // "(r,g,b)"
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// Each of red, green and blue within `tolerance` of the expected one.
testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance);

// A 32-bit top-down DIB section of width × height in a memory DC, filled with `fill`.
// The default fill is a colour no picture here has, so that a draw that leaves
// pixels alone shows. Every read flushes GDI's pending work first.
class Canvas {
public:
    static constexpr Rgb kUntouched{1, 2, 3};

    Canvas(int width, int height, Rgb fill = kUntouched);  // throws when GDI cannot make it

    int Width() const { return width_; }
    int Height() const { return height_; }
    HDC Dc() const { return dc_.Get(); }
    RECT Rect() const { return {0, 0, width_, height_}; }

    void Fill(Rgb colour);
    Rgb Pixel(int x, int y) const;
    // Every pixel as 0xRRGGBB, rows from the top.
    std::vector<std::uint32_t> Pixels() const;
    // Row y as it lies in memory: blue, green, red and an unused byte a pixel.
    const std::uint8_t* Row(int y) const;

private:
    int width_, height_;
    // Declared in this order so that the bitmap leaves the DC before either goes.
    base::MemoryDc dc_;
    base::GdiObject<HBITMAP> bitmap_;
    std::optional<base::SelectedObject> drawnOn_;
    std::uint32_t* pixels_ = nullptr;
};

}  // namespace testing_support
