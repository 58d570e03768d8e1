// Monitors and rectangles in test messages: "{left,top,right,bottom}".
#pragma once

#include <ostream>

#include "wallpaper/monitor_layout.h"

namespace wallpaper {

// Google Test uses a PrintTo overload like this to show the rectangle in failed expectations, as
// its four edges in the order left, top, right, bottom.
inline void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

// Same edge order as the rectangle; only a primary monitor gets the marker inside the braces, for
// example {0,0,1920,1080, primary}.
inline void PrintTo(const MonitorArea& m, std::ostream* out) {
    *out << "{" << m.left << "," << m.top << "," << m.right << "," << m.bottom << (m.primary ? ", primary}" : "}");
}

}  // namespace wallpaper
