// The colour depth of the screen the pictures are decoded and drawn for: a screen of
// 8 bits per pixel or fewer gets palette pictures, and deeper pictures are halftoned
// there.
#pragma once

namespace graphics {

// Asks the system for the depth of the screen now (bits per pixel times planes); a
// screen that cannot be asked is taken for a true-colour one (32). Nothing keeps the
// answer: the picture view reads it when it is made, on the window thread, and hands
// it on as a value (DrawOptions::screenBits) with every picture it loads; a load or a
// conversion on another thread takes it from there, never from here.
int ReadScreenDepth();

}  // namespace graphics
