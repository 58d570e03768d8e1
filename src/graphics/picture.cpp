// Plumbing shared by the picture kinds: screen depth, tick source, drawing a DIB
// and reading a picture file.
#include "graphics/picture.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "base/dib.h"
#include "base/handles.h"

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
    base::WindowDc screen(nullptr);
    int bits = 0;
    if (screen) bits = GetDeviceCaps(screen.Get(), BITSPIXEL) * GetDeviceCaps(screen.Get(), PLANES);
    // A screen that cannot be asked is taken for a true-colour one.
    g_screenBits = bits > 0 ? bits : 32;
}

DWORD TickCount() { return g_tickSource ? g_tickSource() : GetTickCount(); }

void SetTickSource(TickSource source) { g_tickSource = std::move(source); }

namespace {

// Plain pixel stretching of a 24- or 32-bit picture, done here rather than by the
// GDI: only the source pixels that land in the visible part of dest are read, so
// shrinking a large picture costs what the window shows, not what the picture
// holds. A destination pixel takes the source pixel under its centre.
bool SampleTrueColour(HDC dc, const RECT& dest, const Dib& dib) {
    const BITMAPINFOHEADER& header = dib.Info()->bmiHeader;
    if (header.biCompression != BI_RGB || (header.biBitCount != 24 && header.biBitCount != 32)) return false;
    const int srcWidth = header.biWidth;
    const int srcHeight = std::abs(header.biHeight);
    const long long dstWidth = dest.right - dest.left;
    const long long dstHeight = dest.bottom - dest.top;
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return true;
    const std::size_t stride =
        static_cast<std::size_t>(base::DibRowStride(static_cast<std::uint64_t>(srcWidth), header.biBitCount));
    if (dib.bits.size() < stride * static_cast<std::size_t>(srcHeight)) return false;

    RECT clip{};
    if (GetClipBox(dc, &clip) == ERROR) clip = dest;
    RECT visible{};
    if (!IntersectRect(&visible, &clip, &dest)) return true;
    const int outWidth = visible.right - visible.left;
    const int outHeight = visible.bottom - visible.top;

    std::vector<int> column(static_cast<std::size_t>(outWidth));
    const int bytes = header.biBitCount / 8;
    for (int x = 0; x < outWidth; ++x) {
        long long dx = visible.left - dest.left + x;
        column[static_cast<std::size_t>(x)] = static_cast<int>(((2 * dx + 1) * srcWidth) / (2 * dstWidth)) * bytes;
    }
    std::unique_ptr<std::uint32_t[]> out(new std::uint32_t[static_cast<std::size_t>(outWidth) * outHeight]);
    const bool bottomUp = header.biHeight > 0;
    for (int y = 0; y < outHeight; ++y) {
        long long dy = visible.top - dest.top + y;
        int sy = static_cast<int>(((2 * dy + 1) * srcHeight) / (2 * dstHeight));
        const std::uint8_t* row = dib.bits.data() + stride * static_cast<std::size_t>(bottomUp ? srcHeight - 1 - sy : sy);
        std::uint32_t* target = out.get() + static_cast<std::size_t>(y) * outWidth;
        for (int x = 0; x < outWidth; ++x) {
            const std::uint8_t* p = row + column[static_cast<std::size_t>(x)];
            target[x] = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
        }
    }
    const BITMAPINFO info = base::TopDown32BitInfo(outWidth, outHeight);
    SetDIBitsToDevice(dc, visible.left, visible.top, static_cast<DWORD>(outWidth), static_cast<DWORD>(outHeight), 0, 0,
                      0, static_cast<UINT>(outHeight), out.get(), &info, DIB_RGB_COLORS);
    return true;
}

}  // namespace

void StretchDib(HDC dc, const RECT& dest, const Dib& dib) {
    if (dib.Empty() || dib.bits.empty()) return;
    const BITMAPINFOHEADER& header = dib.Info()->bmiHeader;
    const int srcWidth = header.biWidth;
    const int srcHeight = std::abs(header.biHeight);

    // Plain pixel stretching, except that a picture deeper than a palette screen is
    // halftoned there.
    const int screenBits = ScreenBitsPerPixel();
    const bool halftone = screenBits <= 8 && header.biBitCount > screenBits;
    if (!halftone && SampleTrueColour(dc, dest, dib)) return;
    const int oldMode = SetStretchBltMode(dc, halftone ? HALFTONE : COLORONCOLOR);
    POINT oldOrigin{};
    if (halftone) SetBrushOrgEx(dc, 0, 0, &oldOrigin);

    StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0, srcWidth, srcHeight,
                  dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);

    if (halftone) SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    if (oldMode) SetStretchBltMode(dc, oldMode);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    base::FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) throw base::FileOpenError(path);

    std::vector<std::uint8_t> bytes;
    bool ok = true;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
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
            if (!ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr)) {
                ok = false;
            } else if (got == 0) {
                bytes.resize(done);
            } else {
                done += got;
            }
        }
    }
    if (!ok) throw base::FileOpenError(path);
    return bytes;
}

}  // namespace graphics
