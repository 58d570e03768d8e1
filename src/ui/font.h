// The forms' font and the measure of a text in a font.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// The forms' font at a DPI: "MS Sans Serif", 8 point (11 pixels high at 96 DPI). The
// layout is designed in that font's widths: where the face the system selects for
// that name is another (a wider stand-in), it is the shell's dialog font "MS Shell
// Dlg 2" (Tahoma where it exists) at the same height instead. One font per DPI, kept
// for the whole run.
HFONT DefaultFont(int dpi);
// The same font underlined.
HFONT DefaultUnderlinedFont(int dpi);
// The face name the forms' font asks for at a DPI.
std::wstring DefaultFontFace(int dpi);
// The face the system actually selects for a font.
std::wstring SelectedFace(HFONT font);
// Width and height of a one-line text in a font (the height is the font's line height).
SIZE TextExtent(const std::string& text, HFONT font);

}  // namespace ui
