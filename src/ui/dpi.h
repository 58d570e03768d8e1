// Designed positions, sizes and font heights are pixels of a 96-DPI screen; each
// window shows them at the DPI the system draws it at, scaled by DPI / 96.
#pragma once

#include <windows.h>

namespace ui {

inline constexpr int kDesignDpi = 96;

// A designed coordinate or length at a DPI: rounded to the nearest pixel, halves
// away from zero, held in the int range.
int ScaleToDpi(int designed, int dpi);
// Pixels at a DPI back in designed units, rounded the same way. For every DPI of 96
// or more, ScaleFromDpi(ScaleToDpi(v, dpi), dpi) == v: a value survives a load and a
// save (the error of the first rounding, at most half a pixel, is less than half a
// designed unit once divided by the factor).
int ScaleFromDpi(int pixels, int dpi);

// The DPI a window is drawn at: its monitor's under per-monitor awareness, the
// system's otherwise, and the system's on a Windows that cannot tell per window.
int WindowDpi(HWND window);
// The system's DPI (under Wine: HKCU "Control Panel\Desktop" "LogPixels").
int SystemDpi();
// The side of a small icon (the notification area's) at a DPI.
int SmallIconSize(int dpi);

}  // namespace ui
