// The picture of the tray icon.
#pragma once

#include <windows.h>

#include <vector>

namespace app {

// The 16 × 16 tray picture: a small framed landscape on a transparent ground, as
// 32-bit top-down pixels (alpha 0 is transparent).
std::vector<DWORD> TrayIconPixels();

}  // namespace app
