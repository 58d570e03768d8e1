#include "bmp_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace bmp_fixtures {

Image Render(graphics::Picture& picture, int width, int height, const RECT& dest) {
    Canvas canvas(width, height, kBackground);
    picture.Draw(canvas.Dc(), dest);
    return Image{width, height, canvas.Pixels()};
}

Image Render(graphics::Picture& picture) {
    return Render(picture, picture.Width(), picture.Height(), RECT{0, 0, picture.Width(), picture.Height()});
}

Canvas::Canvas(int width, int height, std::uint32_t fill) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_.Reset(CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    bitmap_.Reset(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc_ || !bitmap_ || !bits) throw std::runtime_error("cannot make a DIB section");
    bits_ = static_cast<std::uint32_t*>(bits);
    drawnOn_.emplace(dc_.Get(), bitmap_.Get());
    std::fill(bits_, bits_ + static_cast<size_t>(width) * height, fill);
}

std::uint32_t Canvas::At(int x, int y) const {
    GdiFlush();
    return bits_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF;
}

std::vector<std::uint32_t> Canvas::Pixels() const {
    GdiFlush();
    std::vector<std::uint32_t> out(bits_, bits_ + static_cast<size_t>(width_) * height_);
    for (auto& p : out) p &= 0xFFFFFF;
    return out;
}

std::string Hex(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
    return text;
}

}  // namespace bmp_fixtures
