/*
 * Draws into a 32-bit top-down DIB section held in a memory DC and reads its pixels back, and
 * formats and compares colours for assertions. The constructor creates the DC and the section,
 * selects the section into the DC, then fills it. Every reader calls GdiFlush first, so GDI
 * drawing still queued on the DC has reached the bits before they are read.
 */
#include "canvas.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "base/dib.h"

namespace testing_support {

std::string ToString(const Rgb& colour) {
    return "(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b) + ")";
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) { return out << ToString(colour); }

// Passes only when each channel on its own is within tolerance: (10,20,30) against (12,20,27)
// passes at 3, but fails at 2 because blue differs by 3.
testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << ToString(actual) << " is not within " << tolerance << " of "
                                       << ToString(expected);
}

Canvas::Canvas(int width, int height, Rgb fill) : width_(width), height_(height) {
    const BITMAPINFO info = base::TopDown32BitInfo(width, height);
    dc_.Reset(CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    bitmap_.Reset(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc_ || !bitmap_ || !bits) throw std::runtime_error("cannot make a DIB section to draw into");
    pixels_ = static_cast<std::uint32_t*>(bits);
    // GDI calls made on Dc() land in pixels_ only once the bitmap is selected into the DC here.
    drawnOn_.emplace(dc_.Get(), bitmap_.Get());
    Fill(fill);
}

void Canvas::Fill(Rgb colour) {
    GdiFlush();
    // Stored as 0x00RRGGBB, which in memory reads blue, green, red, then a zero byte; (1,2,3)
    // becomes 0x010203.
    const std::uint32_t value = static_cast<std::uint32_t>(colour.r) << 16 | static_cast<std::uint32_t>(colour.g) << 8 |
                                static_cast<std::uint32_t>(colour.b);
    std::fill(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_, value);
}

Rgb Canvas::Pixel(int x, int y) const {
    GdiFlush();
    return RgbOf(pixels_[static_cast<std::size_t>(y) * width_ + x]);
}

std::vector<std::uint32_t> Canvas::Pixels() const {
    GdiFlush();
    std::vector<std::uint32_t> out(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_);
    // The fourth byte is masked off so the values compare as 0xRRGGBB whatever drawing left in it.
    for (std::uint32_t& p : out) p &= 0xFFFFFF;
    return out;
}

const std::uint8_t* Canvas::Row(int y) const {
    GdiFlush();
    return reinterpret_cast<const std::uint8_t*>(pixels_ + static_cast<std::size_t>(y) * width_);
}

}  // namespace testing_support
