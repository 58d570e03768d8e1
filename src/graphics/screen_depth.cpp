/*
 * Reads bits per pixel times planes from a screen device context, or gives 32 when that fails.
 */
#include "graphics/screen_depth.h"

#include <windows.h>

#include "base/handles.h"

namespace graphics {

int ReadScreenDepth() {
    base::WindowDc screen(nullptr);
    int bits = 0;
    if (screen) bits = GetDeviceCaps(screen.Get(), BITSPIXEL) * GetDeviceCaps(screen.Get(), PLANES);
    return bits > 0 ? bits : 32;
}

}  // namespace graphics
