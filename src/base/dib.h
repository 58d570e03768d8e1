// The two rules of device-independent bitmaps that the window layer and the pictures
// share: how long a row is, and the header of a plain 32-bit picture.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/dib_row.h"

namespace base {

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
