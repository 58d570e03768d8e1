// The forms' font and the measure of a text in a font.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ui {

// Where a caption's text stands in its control: after a check box's glyph and the
// gap beside it, between a push button's edges, or in a control sized to the text's
// measure (a label, a group box's title), which must draw no wider than it measures.
enum class CaptionPlace { AfterCheckGlyph, InButton, SizedToText };
// The width a caption's text has in a control of this designed width at a DPI (for
// a control sized to its text, the width given).
int CaptionRoom(CaptionPlace place, int designedWidth, int dpi);

// A caption of the designed layout, in a control of the designed width (96-DPI pixels).
struct DesignedCaption {
    std::string text;
    CaptionPlace place;
    int width;
};
// The captions the forms' font must fit. Set before the first form is built; a later
// different set makes new fonts for the forms built after it.
void FitFormFontTo(std::vector<DesignedCaption> captions);

// The forms' font at a DPI: "MS Sans Serif", 8 point (11 pixels high at 96 DPI). The
// layout is designed in that font's widths: where the face the system selects for
// that name is another (a wider stand-in), it is the shell's dialog font "MS Shell
// Dlg 2" (Tahoma where it exists) instead, at the same height or, where a caption
// given to FitFormFontTo would not fit its room in it, the tallest smaller height
// where every one does. One font per DPI, kept for the whole run.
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
