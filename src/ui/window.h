// Window plumbing shared by the forms and the invisible helper windows: the window
// classes, one window procedure that finds the object and runs its handler under the
// exception guard, and window creation that throws.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// A window's text as program text, and back.
std::string ReadWindowText(HWND window);
void WriteWindowText(HWND window, const std::string& text);

// What a new window is made of, named at the call:
//   CreateWindowOrThrow({.className = L"STATIC", .style = WS_CHILD, .parent = host})
// Members not named keep these defaults.
struct WindowSpec {
    const wchar_t* className = nullptr;
    const wchar_t* caption = L"";
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    // The owner of a top-level window, the parent of a child window.
    HWND parent = nullptr;
};

// CreateWindowExW that throws base::OutOfResourcesError with the system's message
// instead of returning null. The param reaches WM_NCCREATE and WM_CREATE.
HWND CreateWindowOrThrow(const WindowSpec& spec, void* param = nullptr);

// The class names of the program's own windows, and the registration of a class
// with the program icon and the arrow cursor. The forms' and the helper windows'
// classes are registered with the first window made through Window.
inline constexpr const wchar_t* kFormClass = L"ZorvaneForm";
inline constexpr const wchar_t* kUtilityClass = L"ZorvaneUtility";
void RegisterWindowClass(const wchar_t* className, WNDPROC procedure, UINT style);

// The owner of a new top-level window: the one its spec names, or the application
// window (the forms), which is made with the first window and so cannot be named
// before it.
enum class WindowOwner { AsSpecified, Application };

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND Handle() const { return handle_; }

protected:
    // Creates the window of one of the classes above; the object receives every
    // message from WM_NCCREATE on. The application (its window, the classes) is set
    // up first. Throws base::OutOfResourcesError when the system refuses.
    void CreateWindowHandle(WindowSpec spec, WindowOwner owner = WindowOwner::AsSpecified);
    void DestroyWindowHandle();
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(handle_, msg, wp, lp); }

private:
    friend void RegisterWindowClasses();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    HWND handle_ = nullptr;
};

// Registers the forms' and the helper windows' classes; the application calls it
// once, as it sets itself up.
void RegisterWindowClasses();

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
