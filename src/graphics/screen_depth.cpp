#include "graphics/screen_depth.h"

#include <windows.h>

#include "base/handles.h"

namespace graphics {
namespace {

int g_screenBits = 0;  // 0: not read yet

}  // namespace

int ScreenBitsPerPixel() {
    if (g_screenBits == 0) ReadScreenDepth();
    return g_screenBits;
}

void SetScreenBitsPerPixel(int bits) { g_screenBits = bits; }

void ReadScreenDepth() {
    base::WindowDc screen(nullptr);
    int bits = 0;
    if (screen) bits = GetDeviceCaps(screen.Get(), BITSPIXEL) * GetDeviceCaps(screen.Get(), PLANES);
    // A screen that cannot be asked is taken for a true-colour one.
    g_screenBits = bits > 0 ? bits : 32;
}

}  // namespace graphics
