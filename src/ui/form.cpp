/*
 * Form wraps a top-level window owned by the application window. It derives the window styles from
 * its border and form styles, reads and sets geometry through the window and client rectangles,
 * and turns window messages into its events, each run under Guarded. dpi_ is read from the window
 * once the handle exists and is replaced on WM_DPICHANGED; after that, a fixed form's client size
 * is scaled again from its designed numbers. Messages go first to the child and painted controls
 * and only then to the form's own cases and Default.
 */
#include "ui/form.h"

#include <algorithm>
#include <climits>

#include "ui/application.h"
#include "ui/font.h"

namespace ui {
namespace {

// Window arithmetic on stored or system numbers, done in 64 bits and brought back
// into the int range: a sum past it asks for the largest (or smallest) size there is,
// which the system then limits as it limits any size.
int Saturated(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

Form::Form() = default;

Form::Form(const std::string& caption, int clientWidth, int clientHeight)
    : borderStyle_(BorderStyle::ToolWindow), designedClientWidth_(clientWidth), designedClientHeight_(clientHeight) {
    // The window's own DPI can be asked only once it exists, so it is made at the system DPI;
    // SizeClientToDesign then sets the client size for the window's DPI and frame.
    const int dpi = SystemDpi();
    CreateWindowHandle({.className = kFormClass,
                        .style = StyleFor(borderStyle_),
                        .exStyle = ExStyleFor(borderStyle_),
                        .width = ScaleToDpi(clientWidth, dpi),
                        .height = ScaleToDpi(clientHeight, dpi)},
                       WindowOwner::Application);
    dpi_ = WindowDpi(Handle());
    SetCaption(caption);
    SizeClientToDesign();
}

void Form::SizeClientToDesign() {
    // A sizeable form has both designed sizes at zero and keeps whatever size it has.
    if (designedClientWidth_ <= 0 && designedClientHeight_ <= 0) return;
    SetClientWidth(Scaled(designedClientWidth_));
    SetClientHeight(Scaled(designedClientHeight_));
}

int Form::Scaled(int designed) const { return ScaleToDpi(designed, dpi_); }

HFONT Form::Font() const { return DefaultFont(dpi_); }

// The suggested rectangle keeps the form where the user put it, at the new scale.
void Form::ChangeDpi(int dpi, const RECT& suggested) {
    // A DPI of zero leaves the form as it was.
    if (dpi <= 0) return;
    dpi_ = dpi;
    // The move comes first, so the client size below is measured against the frame at the new DPI;
    // the child controls are laid out after it and the handler runs last.
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SizeClientToDesign();
    if (hostsControls_) RescaleChildren();
    if (OnDpiChanged) Guarded([&] { OnDpiChanged(); });
    RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The application drops this form from its records.
Form::~Form() { Application::Instance().FormDestroyed(this); }

DWORD Form::StyleFor(BorderStyle style) const {
    switch (style) {
    case BorderStyle::None: return WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    case BorderStyle::ToolWindow: return WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // SizeToolWin breaks out to the sizeable frame below, as does any value outside the enum.
    case BorderStyle::SizeToolWin: break;
    }
    return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

DWORD Form::ExStyleFor(BorderStyle style) const {
    // A borderless form gets neither the tool-window nor the edge style; stay-on-top and
    // control-parent are added whatever the border.
    DWORD ex = style == BorderStyle::None ? 0 : WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
    if (formStyle_ == FormStyle::StayOnTop) ex |= WS_EX_TOPMOST;
    // The system's dialog navigation goes into the child controls of the form.
    if (hostsControls_) ex |= WS_EX_CONTROLPARENT;
    return ex;
}

void Form::CreateHandle(int left, int top, int width, int height, const std::string& caption) {
    // Unlike the secondary-form constructor, this one does not resize the client afterwards: the
    // bounds stay scaled by the system's DPI.
    const int dpi = SystemDpi();
    CreateWindowHandle({.className = kFormClass,
                        .style = StyleFor(borderStyle_),
                        .exStyle = ExStyleFor(borderStyle_),
                        .x = ScaleToDpi(left, dpi),
                        .y = ScaleToDpi(top, dpi),
                        .width = ScaleToDpi(width, dpi),
                        .height = ScaleToDpi(height, dpi)},
                       WindowOwner::Application);
    dpi_ = WindowDpi(Handle());
    SetCaption(caption);
    Application::Instance().SetMainForm(this);
}

void Form::DoCreate() {
    if (OnCreate) Guarded([&] { OnCreate(); });
}

void Form::BeginDestroy() {
    // The flag makes a second call do nothing; the window is hidden before the handler starts
    // taking things apart.
    if (destroying_) return;
    destroying_ = true;
    if (Handle()) ShowWindow(Handle(), SW_HIDE);
    if (OnDestroy) Guarded([&] { OnDestroy(); });
}

// Empty rectangles when the window is missing or the system cannot tell.
RECT Form::WindowRect() const {
    RECT r{};
    // A failed call gives a zero rectangle, so Left, Top, Width and Height all read 0.
    if (!GetWindowRect(Handle(), &r)) r = RECT{};
    return r;
}
RECT Form::ClientRect() const {
    RECT r{};
    if (!GetClientRect(Handle(), &r)) r = RECT{};
    return r;
}

int Form::Left() const { return WindowRect().left; }
int Form::Top() const { return WindowRect().top; }
int Form::Width() const {
    RECT r = WindowRect();
    // The 64-bit difference keeps extreme coordinates from overflowing.
    return Saturated(static_cast<long long>(r.right) - r.left);
}
int Form::Height() const {
    RECT r = WindowRect();
    return Saturated(static_cast<long long>(r.bottom) - r.top);
}
// A client rectangle always starts at (0, 0), so its right and bottom are its width and height.
int Form::ClientWidth() const { return ClientRect().right; }
int Form::ClientHeight() const { return ClientRect().bottom; }

bool Form::BringOntoMonitor() {
    const RECT r = WindowRect();
    // If any monitor shows part of the form, it stays where it is.
    if (MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) return false;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor)) return false;
    // The work area lies within the monitor; Wine keeps a former one after a change of
    // the resolution.
    RECT work{};
    // If the work area and the monitor do not overlap, the whole monitor is used instead.
    if (!IntersectRect(&work, &monitor.rcWork, &monitor.rcMonitor)) work = monitor.rcMonitor;
    // A form larger than the work area keeps its top-left corner in it.
    const auto inside = [](LONG at, LONG size, LONG low, LONG high) {
        // With a work area from 0 to 1000, a 400-wide form at 900 moves to 600; a 1200-wide form
        // at 300 gives min(300, -200) = -200, which the max raises to 0.
        return std::max(low, std::min(at, high - size));
    };
    const LONG left = inside(r.left, r.right - r.left, work.left, work.right);
    const LONG top = inside(r.top, r.bottom - r.top, work.top, work.bottom);
    SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void Form::SetLeft(int value) {
    SetWindowPos(Handle(), nullptr, value, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void Form::SetTop(int value) {
    SetWindowPos(Handle(), nullptr, Left(), value, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void Form::SetClientWidth(int value) {
    // Window width minus client width is the frame; a 316-wide window with a 300-wide client has a
    // 16-pixel frame, so a client width of 400 asks for 416.
    const int width = Saturated(static_cast<long long>(Width()) - ClientWidth() + value);
    SetWindowPos(Handle(), nullptr, 0, 0, width, Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void Form::SetClientHeight(int value) {
    const int height = Saturated(static_cast<long long>(Height()) - ClientHeight() + value);
    SetWindowPos(Handle(), nullptr, 0, 0, Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string Form::Caption() const { return ReadWindowText(Handle()); }

void Form::SetCaption(const std::string& caption) { WriteWindowText(Handle(), caption); }

// A change of border or of stay-on-top rebuilds the window's frame; a shown form
// goes through its show event again.
void Form::Rebuilt() {
    if (Visible()) DoShow();
}

void Form::SetBorderStyle(BorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    HWND h = Handle();
    // The visible, maximized and minimized bits are carried over, so a change of border neither
    // hides nor restores the window.
    DWORD keep = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(StyleFor(style) | keep));
    SetWindowLongPtrW(h, GWL_EXSTYLE, static_cast<LONG_PTR>(ExStyleFor(style)));
    // SWP_FRAMECHANGED makes the system recompute the frame for the new styles.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Rebuilt();
}

void Form::SetFormStyle(FormStyle style) {
    if (style == formStyle_) return;
    formStyle_ = style;
    SetTopMost(Handle(), style == FormStyle::StayOnTop);
    Rebuilt();
}

WindowState Form::GetWindowState() const {
    if (IsZoomed(Handle())) return WindowState::Maximized;
    if (IsIconic(Handle())) return WindowState::Minimized;
    return WindowState::Normal;
}

void Form::SetWindowState(WindowState state) {
    HWND h = Handle();
    bool visible = Visible();
    switch (state) {
    case WindowState::Maximized:
        if (visible) {
            ShowWindow(h, SW_SHOWMAXIMIZED);
        } else {
            // A hidden form is marked maximized in its style and its placement but stays hidden
            // (SW_HIDE); SetVisible reads WS_MAXIMIZE and shows it maximized.
            SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | WS_MAXIMIZE);
            WINDOWPLACEMENT wp{};
            wp.length = sizeof wp;
            GetWindowPlacement(h, &wp);
            wp.showCmd = SW_HIDE;
            wp.flags |= WPF_RESTORETOMAXIMIZED;
            SetWindowPlacement(h, &wp);
        }
        break;
    // A shown form minimizes without taking activation.
    case WindowState::Minimized: ShowWindow(h, visible ? SW_SHOWMINNOACTIVE : SW_HIDE); break;
    case WindowState::Normal:
        if (IsZoomed(h) || IsIconic(h)) ShowWindow(h, visible ? SW_SHOWNORMAL : SW_HIDE);
        // Clearing WS_MAXIMIZE makes a later SetVisible show a hidden form in its normal state.
        if (!visible) SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) & ~WS_MAXIMIZE);
        break;
    }
}

bool Form::Visible() const { return Handle() && IsWindowVisible(Handle()); }

void Form::SetVisible(bool visible) {
    if (visible == Visible()) return;
    if (visible) {
        bool maximized = (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_MAXIMIZE) != 0;
        ShowWindow(Handle(), maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    } else {
        ShowWindow(Handle(), SW_HIDE);
    }
}

void Form::ShowInactive() {
    // SW_SHOWNA keeps the form's current state (normal or maximized) and leaves activation where
    // it is.
    if (!Visible()) ShowWindow(Handle(), SW_SHOWNA);
}

void Form::Close() {
    // Hide is the default; only a handler that sets None keeps the form open.
    CloseAction action = CloseAction::Hide;
    if (OnClose) Guarded([&] { OnClose(action); });
    if (action == CloseAction::None) return;
    Application& app = Application::Instance();
    if (app.MainForm() == this)
        app.Terminate();
    else
        Hide();
}

void Form::SetColor(COLORREF color) {
    if (color == color_) return;
    color_ = color;
    // The old brush goes, and BackgroundBrush makes one of the new colour on its next call.
    backgroundBrush_.Reset();
    if (Handle()) RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

HBRUSH Form::BackgroundBrush() const {
    // Made lazily on the first call and kept until the colour changes.
    if (!backgroundBrush_) backgroundBrush_.Reset(CreateSolidBrush(color_));
    return backgroundBrush_.Get();
}

void Form::ChildControlCreated() {
    if (hostsControls_) return;
    hostsControls_ = true;
    // The live window gets the style at once; later rebuilds get it from ExStyleFor, since
    // hostsControls_ is now set.
    SetWindowLongPtrW(Handle(), GWL_EXSTYLE, GetWindowLongPtrW(Handle(), GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
}

// The focus leaves with the form and comes back to the same child control, or to the
// first one in tab order.
void Form::OnActivate(WPARAM wp) {
    // The focused child is recorded only on deactivation, and only when a child really has the
    // focus.
    if (!hostsControls_ || LOWORD(wp) != WA_INACTIVE) return;
    HWND focus = GetFocus();
    if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
}

void Form::OnSetFocus() {
    HWND target = lastFocus_;
    // A remembered child that has gone, been hidden or been disabled gives way to the first tab
    // stop.
    if (!target || !IsChild(Handle(), target) || !IsWindowVisible(target) || !IsWindowEnabled(target))
        target = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    if (target) SetFocus(target);
}

void Form::DoShow() {
    if (OnShow) Guarded([&] { OnShow(); });
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT handled = 0;
    // A message that a child or painted control handles never reaches the form's own cases.
    if (ReflectToChild(msg, wp, lp, handled)) return handled;
    if (HandlePaintedControlMessage(msg, wp, lp, handled)) return handled;
    switch (msg) {
    case WM_SHOWWINDOW:
        // lp is 0 when the program shows or hides the form; the system's hiding and
        // showing with a minimized owner leaves the form open.
        if (lp == 0) {
            // Only the program's own show and hide change open_, and only the program's show runs
            // the show event.
            open_ = wp != 0;
            if (open_) DoShow();
        }
        break;
    case WM_CLOSE: Close(); return 0;
    // The low word of wp carries the new DPI and lp points to the suggested rectangle in screen
    // pixels.
    case WM_DPICHANGED: ChangeDpi(LOWORD(wp), *reinterpret_cast<const RECT*>(lp)); return 0;
    case WM_DISPLAYCHANGE:
        if (OnDisplayChange) Guarded([&] { OnDisplayChange(); });
        break;
    case WM_ACTIVATE: OnActivate(wp); break;
    case WM_SETFOCUS:
        if (hostsControls_) {
            OnSetFocus();
            // The focus goes to a child control, so Default is skipped and the form itself does
            // not keep it.
            return 0;
        }
        break;
    }
    return Default(msg, wp, lp);
}

}  // namespace ui
