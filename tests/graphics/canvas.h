// Drawing into memory and reading the pixels back, for the picture tests: a 32-bit
// DIB section in a memory DC, and colours compared with a tolerance.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/handles.h"
#include "jpeg_encoder.h"

namespace test_canvas {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline std::string ToString(const Rgb& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

struct EncodeOptions {
    int quality = 95;
    bool progressive = false;
    bool fullChroma = true;  // 1x1 sampling; off: libjpeg's default 2x2 chroma
};

// A JPEG file of a picture whose pixel(x, y) gives the colour; a greyscale picture
// takes its red.
inline std::vector<std::uint8_t> EncodeJpeg(int width, int height, bool greyscale,
                                            const std::function<Rgb(int, int)>& pixel, EncodeOptions options = {}) {
    return testing_support::EncodeJpeg(
        width, height, greyscale ? 1 : 3,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < width; ++x) {
                const Rgb p = pixel(x, y);
                if (greyscale) {
                    row[x] = static_cast<unsigned char>(p.r);
                } else {
                    row[3 * x] = static_cast<unsigned char>(p.r);
                    row[3 * x + 1] = static_cast<unsigned char>(p.g);
                    row[3 * x + 2] = static_cast<unsigned char>(p.b);
                }
            }
        },
        {options.quality, options.progressive, options.fullChroma, {}});
}

inline testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << ToString(actual) << " is not within " << tolerance << " of "
                                       << ToString(expected);
}

// A 32-bit top-down DIB section in a memory DC, filled with a colour no picture
// here has, so that a draw that leaves pixels alone shows.
class Canvas {
public:
    static constexpr Rgb kUntouched{1, 2, 3};

    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        pixels_ = static_cast<std::uint32_t*>(bits);
        dc_.Reset(CreateCompatibleDC(nullptr));
        drawnOn_.emplace(dc_.Get(), bitmap_.Get());
        Clear();
    }

    bool Valid() const { return pixels_ != nullptr && dc_; }
    HDC Dc() const { return dc_.Get(); }
    RECT Rect() const { return {0, 0, width_, height_}; }
    void Clear() {
        GdiFlush();
        const std::uint32_t fill = kUntouched.r << 16 | kUntouched.g << 8 | kUntouched.b;
        std::fill(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_, fill);
    }
    Rgb Pixel(int x, int y) const {
        GdiFlush();
        const std::uint32_t v = pixels_[static_cast<std::size_t>(y) * width_ + x];
        return {static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)};
    }
    std::vector<std::uint32_t> Snapshot() const {
        GdiFlush();
        return {pixels_, pixels_ + static_cast<std::size_t>(width_) * height_};
    }

private:
    int width_, height_;
    // Declared in this order so that the bitmap leaves the DC before either goes.
    base::MemoryDc dc_;
    base::GdiObject<HBITMAP> bitmap_;
    std::optional<base::SelectedObject> drawnOn_;
    std::uint32_t* pixels_ = nullptr;
};

}  // namespace test_canvas
