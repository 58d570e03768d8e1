// The two rules of device-independent bitmaps that the window layer and the pictures
// share: how long a row is, and the header of a plain 32-bit picture.
#pragma once

#include <windows.h>

#include <cstdint>

namespace base {

// Bytes in one row of a DIB: width × bits per pixel, rounded up to whole 32-bit words.
// In 64 bits, so sizes read from a file cannot overflow it.
constexpr std::uint64_t DibRowStride(std::uint64_t width, unsigned bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The header of an uncompressed 32-bit DIB of width × height pixels whose first row
// is the top one.
inline BITMAPINFO TopDown32BitInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace base
