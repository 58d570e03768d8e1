// Plumbing shared by the picture kinds: screen depth, tick source, drawing a DIB
// and reading a picture file.
#include "graphics/picture.h"

#include <cstdlib>
#include <utility>

namespace graphics {
namespace {

int g_screenBits = 0;  // 0: not read yet
TickSource g_tickSource;

}  // namespace

int ScreenBitsPerPixel() {
    if (g_screenBits == 0) ReadScreenDepth();
    return g_screenBits;
}

void SetScreenBitsPerPixel(int bits) { g_screenBits = bits; }

void ReadScreenDepth() {
    HDC screen = GetDC(nullptr);
    int bits = 0;
    if (screen) {
        bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
        ReleaseDC(nullptr, screen);
    }
    // A screen that cannot be asked is taken for a true-colour one.
    g_screenBits = bits > 0 ? bits : 32;
}

DWORD TickCount() { return g_tickSource ? g_tickSource() : GetTickCount(); }

void SetTickSource(TickSource source) { g_tickSource = std::move(source); }

void StretchDib(HDC dc, const RECT& dest, const Dib& dib) {
    if (dib.Empty() || dib.bits.empty()) return;
    const BITMAPINFOHEADER& header = dib.Info()->bmiHeader;
    const int srcWidth = header.biWidth;
    const int srcHeight = std::abs(header.biHeight);

    // Plain pixel stretching, except that a picture deeper than a palette screen is
    // halftoned there.
    const int screenBits = ScreenBitsPerPixel();
    const bool halftone = screenBits <= 8 && header.biBitCount > screenBits;
    const int oldMode = SetStretchBltMode(dc, halftone ? HALFTONE : COLORONCOLOR);
    POINT oldOrigin{};
    if (halftone) SetBrushOrgEx(dc, 0, 0, &oldOrigin);

    StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0, srcWidth, srcHeight,
                  dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);

    if (halftone) SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    if (oldMode) SetStretchBltMode(dc, oldMode);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw ui::EFOpenError(path);

    std::vector<std::uint8_t> bytes;
    bool ok = true;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > bytes.max_size()) {
        ok = false;
    } else {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        // Read in pieces a DWORD can count; stop early if the file shrank meanwhile.
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            const std::size_t left = bytes.size() - done;
            const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
            DWORD got = 0;
            if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
                ok = false;
            } else if (got == 0) {
                bytes.resize(done);
            } else {
                done += got;
            }
        }
    }
    CloseHandle(file);
    if (!ok) throw ui::EFOpenError(path);
    return bytes;
}

}  // namespace graphics
