#include "bmp_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace bmp_fixtures {

Image Render(graphics::Picture& picture, int width, int height, const RECT& dest) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap || !bits) throw std::runtime_error("cannot make a DIB section");
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto* words = static_cast<std::uint32_t*>(bits);
    std::fill(words, words + static_cast<size_t>(width) * height, kBackground);

    picture.Draw(dc, dest);
    GdiFlush();

    Image image{width, height, {}};
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) image.pixels.push_back(words[i] & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

Image Render(graphics::Picture& picture) {
    return Render(picture, picture.Width(), picture.Height(), RECT{0, 0, picture.Width(), picture.Height()});
}

std::string Hex(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
    return text;
}

}  // namespace bmp_fixtures
