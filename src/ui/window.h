// Window plumbing shared by the forms and the invisible helper windows: one window
// procedure that finds the object and runs its handler under the exception guard.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// A window's text as program text, and back.
std::string ReadWindowText(HWND window);
void WriteWindowText(HWND window, const std::string& text);

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND Handle() const { return handle_; }

protected:
    // Creates the window of the registered class; the object receives every message
    // from WM_NCCREATE on. Throws base::OutOfResourcesError when the system refuses.
    void CreateWindowHandle(const wchar_t* className, DWORD exStyle, DWORD style, int x, int y, int width,
                            int height, HWND parent);
    void DestroyWindowHandle();
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(handle_, msg, wp, lp); }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

private:
    HWND handle_ = nullptr;
};

// The class names registered by Application::Initialize.
inline constexpr const wchar_t* kFormClass = L"ZorvaneForm";
inline constexpr const wchar_t* kUtilityClass = L"ZorvaneUtility";

// CreateWindowExW that throws base::OutOfResourcesError with the system's message
// instead of returning null.
HWND CreateWindowOrThrow(DWORD exStyle, const wchar_t* className, const wchar_t* caption, DWORD style, int x, int y,
                         int width, int height, HWND parent, void* param);

// Puts a top-level window into the topmost band, or takes it out, without activating
// it. The system keeps a window above its owner: when the owner (the hidden
// application window) sits right below the band, as it does once a window it owns
// was brought forward, a window leaving the band would be put back above the owner,
// inside the band again. The owner, never seen, goes to the bottom first.
void SetTopMost(HWND window, bool topMost);

// A hidden top-level window that only receives messages (timers, the tray icon).
class UtilityWindow : public Window {
public:
    UtilityWindow();
};

}  // namespace ui
