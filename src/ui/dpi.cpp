/*
 * Converts between designed 96-DPI units and pixels with rounded 64-bit arithmetic held in the int
 * range. It also asks user32 for the DPI of a window or of the system and for the small-icon size,
 * using the per-DPI functions where the system has them and the older calls otherwise.
 */
#include "ui/dpi.h"

#include <climits>

#include "base/handles.h"

namespace ui {
namespace {

long long RoundedQuotient(long long numerator, long long denominator) {
    long long half = denominator / 2;
    // With a positive denominator, halves round away from zero: 5/2 gives 3 and -5/2 gives -3.
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

int Saturated(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The per-window functions came with Windows 10: looked up, so the program still
// starts on Windows 7 and 8, where every window has the system's DPI.
template <typename Function>
Function User32Function(const char* name) {
    // The result is null when user32 lacks the name, and each caller tests it before calling.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

int ScaleToDpi(int designed, int dpi) {
    if (dpi == kDesignDpi) return designed;
    // The 64-bit product cannot overflow; 11 at 144 DPI is 1584/96 = 16.5, which rounds to 17.
    return Saturated(RoundedQuotient(static_cast<long long>(designed) * dpi, kDesignDpi));
}

int ScaleFromDpi(int pixels, int dpi) {
    // A zero DPI would divide by zero and a negative one would flip the sign, so the pixels come
    // back unchanged.
    if (dpi == kDesignDpi || dpi <= 0) return pixels;
    return Saturated(RoundedQuotient(static_cast<long long>(pixels) * kDesignDpi, dpi));
}

int SystemDpi() {
    // The static looks the function up once, on the first call.
    static const auto forSystem = User32Function<UINT(WINAPI*)()>("GetDpiForSystem");
    if (forSystem) return static_cast<int>(forSystem());
    base::WindowDc screen(nullptr);
    int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
    // When the screen reports no DPI, the design DPI stands in.
    return dpi > 0 ? dpi : kDesignDpi;
}

int WindowDpi(HWND window) {
    static const auto forWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (forWindow && window) {
        UINT dpi = forWindow(window);
        // A result of 0 (a window the call cannot use), like a null window, falls through to the
        // system's DPI.
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

int SmallIconSize(int dpi) {
    static const auto forDpi = User32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    if (forDpi) return forDpi(SM_CXSMICON, static_cast<UINT>(dpi));
    return GetSystemMetrics(SM_CXSMICON);
}

}  // namespace ui
