/*
 * Hosts windowless controls on one window. Controls register in the order they are made; the list
 * is painted from first to last into an off-screen bitmap and hit-tested from last to first.
 * HandlePaintedControlMessage is the single entry from the window procedure and routes paint, size
 * and mouse messages to private handlers. Those handlers keep hot_ (under the mouse) and pressed_
 * (holding capture) in step. A single tooltip window, made on the first hint change, holds at most
 * one tool per control, keyed by the control's address.
 */
#include "ui/painted_control_host.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <string>

#include "base/handles.h"
#include "base/text.h"
#include "ui/painted_controls.h"

namespace ui {

PaintedControlHost::~PaintedControlHost() = default;

void PaintedControlHost::Add(PaintedControl* control) { controls_.push_back(control); }

void PaintedControlHost::Remove(PaintedControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // The control's destructor calls here, so a removed control must not stay hot or pressed and
    // later get a MouseLeave or MouseUp.
    if (hot_ == control) hot_ = nullptr;
    if (pressed_ == control) pressed_ = nullptr;
}

// Empty when the window is missing or the system cannot tell.
RECT PaintedControlHost::ClientRect() const {
    RECT r{};
    // On failure the rectangle is reset to zeros, so callers see an empty area rather than
    // whatever the call left.
    if (!GetClientRect(HostHandle(), &r)) r = RECT{};
    return r;
}

void PaintedControlHost::AlignToClient(PaintedControl* control) const {
    if (!HostHandle()) return;
    RECT client = ClientRect();
    // The client rectangle starts at 0,0, so right and bottom are its width and height.
    control->SetBounds(0, 0, client.right, client.bottom);
}

void PaintedControlHost::BoundsChanged(PaintedControl* control) {
    // Only a control that shows hints has a tool. The tool's area follows the control's bounds, so
    // the tip appears over its new place.
    if (tooltip_ && control->ShowHint()) {
        TTTOOLINFOW ti{};
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.hwnd = HostHandle();
        // The control's address is the tool id, which ties each tool to one control on this host
        // window.
        ti.uId = reinterpret_cast<UINT_PTR>(control);
        ti.rect = control->BoundsRect();
        SendMessageW(tooltip_.Get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void PaintedControlHost::EnsureTooltip() {
    // Without a host window the tooltip would have no owner. Once made, it is kept.
    if (tooltip_ || !HostHandle()) return;
    tooltip_.Reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, HostHandle(), nullptr,
                                   GetModuleHandleW(nullptr), nullptr));
    // Setting a maximum width lets long hints wrap onto several lines, here at 400 pixels.
    SendMessageW(tooltip_.Get(), TTM_SETMAXTIPWIDTH, 0, 400);
}

void PaintedControlHost::HintChanged(PaintedControl* control) {
    EnsureTooltip();
    if (!tooltip_) return;
    // The text must outlive the messages below, since lpszText points into it.
    std::wstring text = base::Widen(control->Hint());
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = HostHandle();
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    // Whether a tool already exists for the control decides between delete, update and add below.
    bool known = SendMessageW(tooltip_.Get(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
    // With TTF_SUBCLASS the tooltip watches the host's mouse messages itself, so none are relayed
    // here.
    ti.uFlags = TTF_SUBCLASS;
    ti.rect = control->BoundsRect();
    ti.lpszText = text.data();
    // Hint off with a tool: the tool is deleted. Hint on with a tool: its text is updated. Hint on
    // with no tool: one is added.
    if (!control->ShowHint()) {
        if (known) SendMessageW(tooltip_.Get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    } else if (known) {
        SendMessageW(tooltip_.Get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    } else {
        SendMessageW(tooltip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

PaintedControl* PaintedControlHost::ControlAt(POINT pos) const {
    // The search runs from the end because later controls are drawn above earlier ones. Where two
    // overlap, the one made later wins.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        PaintedControl* c = *it;
        // Zero-size controls are skipped. PtInRect leaves out the right and bottom edges, so a
        // control 10 wide at left 0 takes x from 0 to 9.
        if (c->Visible() && c->Width() > 0 && c->Height() > 0 && PtInRect(&c->BoundsRect(), pos)) return c;
    }
    return nullptr;
}

void PaintedControlHost::PaintTo(HDC target) {
    RECT client = ClientRect();
    // An empty or failed client rectangle draws nothing and makes no zero-size bitmap.
    if (client.right <= 0 || client.bottom <= 0) return;
    // Drawn off screen first, so a repaint never shows the background flash.
    base::MemoryDc memory(CreateCompatibleDC(target));
    base::GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
    HDC dc = memory.Get();
    base::SelectedObject drawnOn(dc, bitmap.Get());
    {
        base::GdiObject<HBRUSH> brush(CreateSolidBrush(BackgroundColor()));
        FillRect(dc, &client, brush.Get());
    }
    // A control that fails still leaves what it drew, and the controls above it
    // are drawn; the first failure goes on once the frame is on screen.
    std::exception_ptr failure;
    for (PaintedControl* c : controls_) {
        if (!c->Visible()) continue;
        // Saving the DC lets each control change clip, font or colours without reaching the next
        // one. The clip keeps its drawing inside its bounds.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
        try {
            c->Paint(dc);
        } catch (...) {
            // Only the first failure is kept; later ones are dropped.
            if (!failure) failure = std::current_exception();
        }
        RestoreDC(dc, saved);
    }
    // The copy happens even after a failure, so the screen shows everything that was drawn.
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    if (failure) std::rethrow_exception(failure);
}

void PaintedControlHost::PaintNow() {
    if (!HostHandle()) return;
    base::WindowDc dc(HostHandle());
    PaintTo(dc.Get());
}

void PaintedControlHost::MouseMove(POINT pos) {
    PaintedControl* c = ControlAt(pos);
    // Enter and leave fire only when the control under the mouse changes; moving within one
    // control sends neither.
    if (c != hot_) {
        if (hot_) hot_->MouseLeave();
        hot_ = c;
        if (hot_) hot_->MouseEnter();
    }
    // The system cancels leave tracking once it posts WM_MOUSELEAVE, which is why MouseLeave
    // clears tracking_. A failed request is tried again on the next move.
    if (!tracking_) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = HostHandle();
        tracking_ = TrackMouseEvent(&tme) != FALSE;
    }
}

void PaintedControlHost::MouseLeave() {
    tracking_ = false;
    if (hot_) hot_->MouseLeave();
    hot_ = nullptr;
}

void PaintedControlHost::ButtonDown(POINT pos) {
    // A press over empty space clears pressed_. Capture is taken only for a control, so its
    // release is still seen when it happens off the window.
    pressed_ = ControlAt(pos);
    if (pressed_) {
        SetCapture(HostHandle());
        pressed_->MouseDown();
    }
}

void PaintedControlHost::ButtonUp(POINT pos) {
    PaintedControl* pressed = pressed_;
    // pressed_ is cleared before any control code runs, so a handler that re-enters sees no
    // leftover press.
    pressed_ = nullptr;
    if (GetCapture() == HostHandle()) ReleaseCapture();
    if (!pressed) return;
    pressed->MouseUp();
    // A click needs the release inside the pressed control. Pressing, dragging off and releasing
    // gives MouseUp but no Click.
    if (pressed->Visible() && PtInRect(&pressed->BoundsRect(), pos)) pressed->Click();
}

void PaintedControlHost::DoubleClick(POINT pos) {
    PaintedControl* c = ControlAt(pos);
    // The second press of a double-click counts as a press, so the WM_LBUTTONUP that follows
    // releases capture and calls MouseUp and, inside the bounds, Click.
    pressed_ = c;
    if (!c) return;
    SetCapture(HostHandle());
    c->DblClick();
}

// True when the request was the client area's; one on the caption or the frame goes
// on to the system, which opens the window menu there.
bool PaintedControlHost::ContextMenu(LPARAM lp) {
    // The keyboard's context key sends no position: it is not a request on a control.
    if (lp == -1) return true;
    POINT pos{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // The window itself answers whether the screen point lies in its client area. A caption or
    // frame point returns false, so default handling shows the window menu.
    if (SendMessageW(HostHandle(), WM_NCHITTEST, 0, lp) != HTCLIENT) return false;
    // WM_CONTEXTMENU carries screen coordinates, while ControlAt works in client ones.
    ScreenToClient(HostHandle(), &pos);
    if (PaintedControl* c = ControlAt(pos)) c->ContextPopup(pos);
    return true;
}

bool PaintedControlHost::HandlePaintedControlMessage(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    const POINT pos{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    result = 0;
    switch (msg) {
    // The background is reported as erased because PaintTo fills it. A system erase before each
    // paint would flicker.
    case WM_ERASEBKGND: result = 1; return true;
    case WM_PAINT: {
        // A control that fails to paint must not leave the update region open, or
        // WM_PAINT would come back at once and raise the same failure forever.
        base::PaintDc dc(HostHandle());
        PaintTo(dc.Get());
        return true;
    }
    case WM_SIZE:
        // Every client-aligned control is resized, then the whole area is repainted without
        // erasing. False lets the window's default handling see WM_SIZE too.
        for (PaintedControl* c : controls_)
            if (c->AlignClient()) AlignToClient(c);
        InvalidateRect(HostHandle(), nullptr, FALSE);
        return false;
    case WM_MOUSEMOVE: MouseMove(pos); return true;
    case WM_MOUSELEAVE: MouseLeave(); return true;
    case WM_LBUTTONDOWN: ButtonDown(pos); return true;
    case WM_LBUTTONUP: ButtonUp(pos); return true;
    case WM_LBUTTONDBLCLK: DoubleClick(pos); return true;
    case WM_CONTEXTMENU: return ContextMenu(lp);
    // A cancelled mode drops the press without calling MouseUp or Click.
    case WM_CANCELMODE: pressed_ = nullptr; return false;
    }
    return false;
}

}  // namespace ui
