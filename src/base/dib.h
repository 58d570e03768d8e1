// The rules of device-independent bitmaps that the window layer and the pictures
// share: how long a row is, and how a header is filled.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/dib_row.h"

namespace base {

// The 40-byte header of a DIB of width × height pixels: bottom-up for a positive
// height, top-down for a negative one; uncompressed or BI_BITFIELDS; with a colour
// table of `colours` entries (0: none, or all 2^bits). Every other field is zero.
inline BITMAPINFOHEADER DibHeader(std::int64_t width, std::int64_t height, unsigned bitsPerPixel,
                                  DWORD compression = BI_RGB, std::uint64_t colours = 0) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    header.biCompression = compression;
    header.biClrUsed = static_cast<DWORD>(colours);
    return header;
}

// The header of an uncompressed 32-bit DIB of width × height pixels whose first row
// is the top one.
inline BITMAPINFO TopDown32BitInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader = DibHeader(width, -static_cast<std::int64_t>(height), 32);
    return info;
}

}  // namespace base
