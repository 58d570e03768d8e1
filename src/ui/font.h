// The forms' font and the measure of a text in a font.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// "MS Sans Serif", 8 point (11 pixels high): the forms' font.
HFONT DefaultFont();
// The same font underlined.
HFONT DefaultUnderlinedFont();
// Width and height of a one-line text in a font (the height is the font's line height).
SIZE TextExtent(const std::string& text, HFONT font);

}  // namespace ui
