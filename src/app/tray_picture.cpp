#include "app/tray_picture.h"

namespace app {

std::vector<DWORD> TrayIconPixels() {
    std::vector<DWORD> p(16 * 16, 0);
    auto at = [&](int x, int y) -> DWORD& { return p[static_cast<size_t>(y * 16 + x)]; };
    for (int y = 1; y < 15; ++y)
        for (int x = 0; x < 16; ++x) {
            bool frame = y == 1 || y == 14 || x == 0 || x == 15;
            DWORD c;
            if (frame)
                c = 0xFF5A3A1E;                                    // wooden frame
            else if (y > 9 - (x % 6 < 3 ? x % 6 : 6 - x % 6))
                c = 0xFF2E7D32;                                    // hills
            else
                c = 0xFF64A0E6;                                    // sky
            at(x, y) = c;
        }
    at(11, 4) = at(12, 4) = at(11, 5) = at(12, 5) = 0xFFFFE680;    // sun
    return p;
}

}  // namespace app
