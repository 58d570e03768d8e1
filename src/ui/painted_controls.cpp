/*
 * Implements the base windowless control and two kinds of it. Each control registers with its host
 * on construction and leaves on destruction, and it reports bounds and hint changes so the host
 * keeps tooltips in step. Drawing is not immediate: a state change invalidates the control's
 * rectangle, and the host paints on WM_PAINT. SpeedButton draws a frame from hot and pressed flags
 * that the host sets through the mouse calls. Label sizes itself to its caption in the host's
 * font.
 */
#include "ui/painted_controls.h"

#include "base/handles.h"
#include "base/text.h"
#include "ui/font.h"
#include "ui/painted_control_host.h"

namespace ui {

PaintedControl::PaintedControl(PaintedControlHost& host) : host_(host) { host_.Add(this); }

PaintedControl::~PaintedControl() { host_.Remove(this); }

void PaintedControl::SetBounds(int left, int top, int width, int height) {
    RECT r{left, top, left + width, top + height};
    // Unchanged bounds cause no repaint and no tooltip message.
    if (EqualRect(&r, &bounds_)) return;
    // Invalidating both the old and new rectangles clears where the control was and draws it where
    // it is.
    Invalidate();
    bounds_ = r;
    Invalidate();
    host_.BoundsChanged(this);
}

void PaintedControl::SetAlignClient(bool on) {
    alignClient_ = on;
    // Turning alignment off keeps the current bounds.
    if (on) host_.AlignToClient(this);
}

void PaintedControl::SetHint(const std::string& hint) {
    hint_ = hint;
    // While hints are off the host has no tool to update; SetShowHint later sends the stored text.
    if (showHint_) host_.HintChanged(this);
}

void PaintedControl::SetShowHint(bool on) {
    showHint_ = on;
    host_.HintChanged(this);
}

void PaintedControl::Invalidate() const {
    // With no window or empty bounds there is nothing to invalidate. No erase is asked for because
    // the host paints its own background.
    if (host_.HostHandle() && Width() > 0 && Height() > 0) InvalidateRect(host_.HostHandle(), &bounds_, FALSE);
}

void PaintedControl::Paint(HDC) {}

void PaintedControl::Click() {
    if (OnClick) OnClick();
}

void PaintedControl::DblClick() {
    if (OnDblClick) OnDblClick();
}

void PaintedControl::ContextPopup(POINT clientPos) {
    if (!OnContextPopup) return;
    // The position is converted to the control's coordinates: a click at client 110,40 on a
    // control at 100,30 gives 10,10.
    OnContextPopup(POINT{clientPos.x - Left(), clientPos.y - Top()});
}

void SpeedButton::Paint(HDC dc) {
    // A button that is neither hot nor pressed draws nothing, leaving the host's background.
    if (!hot_ && !down_) return;
    RECT r = BoundsRect();
    DrawEdge(dc, &r, down_ ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
}

void SpeedButton::MouseEnter() {
    hot_ = true;
    Invalidate();
}

void SpeedButton::MouseLeave() {
    hot_ = false;
    Invalidate();
}

void SpeedButton::MouseDown() {
    down_ = true;
    Invalidate();
}

void SpeedButton::MouseUp() {
    down_ = false;
    Invalidate();
}

// The second press of a double-click is one more press of the button.
void SpeedButton::DblClick() { MouseDown(); }

void Label::SetCaption(const std::string& caption) {
    // The same caption causes no resize or repaint.
    if (caption == caption_) return;
    caption_ = caption;
    AutoSize();
    // A new caption of the same size changes no bounds, so this call is what repaints it.
    Invalidate();
}

void Label::AutoSize() {
    SIZE size = TextExtent(caption_, Host().Font());
    SetBounds(Left(), Top(), size.cx, size.cy);
}

void Label::Paint(HDC dc) {
    if (caption_.empty()) return;
    std::wstring text = base::Widen(caption_);
    base::SelectedObject font(dc, Host().Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color_);
    // The text is drawn at the control's top-left in host coordinates, since the DC covers the
    // whole client area.
    TextOutW(dc, Left(), Top(), text.c_str(), static_cast<int>(text.size()));
}

}  // namespace ui
