// The colour depth of the screen the pictures are decoded and drawn for: a screen of
// 8 bits per pixel or fewer gets palette pictures, and deeper pictures are halftoned
// there.
#pragma once

namespace graphics {

// Read once at start-up (ReadScreenDepth), or at the first ask; tests set it.
int ScreenBitsPerPixel();
void SetScreenBitsPerPixel(int bits);
void ReadScreenDepth();

}  // namespace graphics
