// A top-level form: styles, geometry, show/create/close/destroy events and the DPI;
// the host of the controls it draws itself (painted_control_host.h) and of the child
// controls on it (child_controls.h).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "base/handles.h"
#include "ui/child_controls.h"
#include "ui/dpi.h"
#include "ui/events.h"
#include "ui/painted_control_host.h"
#include "ui/window.h"

namespace ui {

// SizeToolWin: a sizeable tool window; ToolWindow: a tool window of fixed size. Both
// have a caption with a close button only.
enum class BorderStyle { SizeToolWin, ToolWindow, None };
enum class FormStyle { Normal, StayOnTop };
enum class WindowState { Normal, Maximized, Minimized };

inline constexpr COLORREF kSilver = RGB(192, 192, 192);

// What happens to a form after its close event: None keeps it open; Hide hides a
// secondary form and ends the application for the main form.
enum class CloseAction { None, Hide };
using CloseEvent = std::function<void(CloseAction& action)>;

class Form : public Window, public ControlHost, public PaintedControlHost {
public:
    Form();
    // Builds a secondary form at once, hidden, owned by the application window: a
    // fixed tool window with the caption and a close button only, of the given
    // designed client size, scaled by its DPI (again at each change of the DPI). It
    // never becomes the main form.
    Form(const std::string& caption, int clientWidth, int clientHeight);
    ~Form() override;

    // Builds the window, hidden, owned by the application window, at the designed
    // bounds scaled by the system's DPI. The first form built becomes the
    // application's main form.
    void CreateHandle(int left, int top, int width, int height, const std::string& caption);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetLeft(int value);
    void SetTop(int value);
    void SetClientWidth(int value);
    void SetClientHeight(int value);

    // When no monitor shows any of the form (its place was kept on a monitor that is no
    // longer there), moves it, whole where it fits, into the work area of the monitor
    // nearest to it. Returns whether it moved.
    bool BringOntoMonitor();

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    BorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(BorderStyle style);
    FormStyle GetFormStyle() const { return formStyle_; }
    void SetFormStyle(FormStyle style);
    WindowState GetWindowState() const;
    void SetWindowState(WindowState state);

    bool Visible() const;
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Shows the form as it stands (size, place, maximized) without activating it, so
    // the keyboard stays with whatever program the user is typing in.
    void ShowInactive();
    // Shown by the program and not hidden or closed since. The system hides the
    // forms of a minimized application and shows them again at its restore: such a
    // form is not visible but still open.
    bool Open() const { return open_; }
    // Runs the close event under the guard; then, unless the handler answered
    // CloseAction::None, the main form ends the application and another form hides.
    // A handler that throws leaves the action as it stood.
    void Close();

    COLORREF Color() const { return color_; }
    void SetColor(COLORREF color);

    // The DPI the form is drawn at, its designed numbers scaled to it, and the forms'
    // font at it. A change of the DPI (the form moved to another monitor, or the
    // user's scale changed) moves the form to the rectangle the system suggests, lays
    // the child controls out again and then runs OnDpiChanged, where the form lays
    // out what it draws itself.
    int Dpi() const override { return dpi_; }
    int Scaled(int designed) const;
    HFONT Font() const override;

    // Where child controls sit directly on the form, and the painted controls are drawn.
    HWND HostHandle() const override { return Handle(); }
    COLORREF BackgroundColor() const override { return color_; }
    HBRUSH BackgroundBrush() const override;
    void ChildControlCreated() override;

    NotifyEvent OnCreate;
    NotifyEvent OnShow;
    CloseEvent OnClose;
    NotifyEvent OnDestroy;
    NotifyEvent OnDpiChanged;
    // The monitors changed: one came or went, or one's resolution or orientation
    // changed (WM_DISPLAYCHANGE). Runs under the guard.
    NotifyEvent OnDisplayChange;

protected:
    // For the derived form's constructor, once its parts are made: runs the create
    // event under the guard; creation goes on whatever it throws.
    void DoCreate();
    // For the derived form's destructor, while its parts are still there: hides the
    // window and runs the destroy event under the guard. Runs once.
    void BeginDestroy();
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    RECT WindowRect() const;
    RECT ClientRect() const;
    DWORD StyleFor(BorderStyle style) const;
    DWORD ExStyleFor(BorderStyle style) const;
    void Rebuilt();
    void DoShow();
    void OnActivate(WPARAM wp);
    void OnSetFocus();
    void ChangeDpi(int dpi, const RECT& suggested);
    void SizeClientToDesign();

    BorderStyle borderStyle_ = BorderStyle::SizeToolWin;
    FormStyle formStyle_ = FormStyle::Normal;
    COLORREF color_ = kSilver;
    mutable base::GdiObject<HBRUSH> backgroundBrush_;
    int dpi_ = kDesignDpi;
    // A fixed form's designed client size; zero for a sizeable one.
    int designedClientWidth_ = 0, designedClientHeight_ = 0;
    bool destroying_ = false;
    bool open_ = false;
    // Set once a child control sits on the form: keyboard navigation among them.
    bool hostsControls_ = false;
    // The child control that had the focus when the form was last deactivated.
    HWND lastFocus_ = nullptr;
};

}  // namespace ui
