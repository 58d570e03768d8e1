/*
 * Control keeps its bounds in its parent form's client coordinates and reports each change to that
 * form, invalidating the old and new areas of the form's window. Click, double-click and context
 * calls reach the handlers only when one is set. SpeedButton draws nothing but a raised or sunken
 * edge, and only while hot or pressed. Label sizes itself to its caption in the form's font and
 * draws that caption transparently at its top-left corner.
 */
#include "ui/controls.h"

#include "base/text.h"
#include "ui/font.h"
#include "ui/form.h"

namespace ui {

Control::Control(Form& parent) : parent_(parent) {}

void Control::SetBounds(int left, int top, int width, int height) {
    RECT r{left, top, left + width, top + height};
    // An unchanged rectangle returns here, so nothing repaints and the form hears of no change.
    if (EqualRect(&r, &bounds_)) return;
    // Invalidating before and after the move redraws both the area the control leaves and the area
    // it now covers.
    Invalidate();
    bounds_ = r;
    Invalidate();
    parent_.ControlChanged(this);
}

void Control::SetAlignClient(bool on) {
    alignClient_ = on;
    // Without a window there is no client size to take; the flag is still kept.
    if (on && parent_.Handle()) SetBounds(0, 0, parent_.ClientWidth(), parent_.ClientHeight());
}

void Control::SetHint(const std::string& hint) {
    hint_ = hint;
    if (showHint_) parent_.HintChanged(this);
}

void Control::SetShowHint(bool on) {
    showHint_ = on;
    parent_.HintChanged(this);
}

void Control::Invalidate() const {
    // Only the control's own rectangle is invalidated, without erasing; an empty control or a form
    // without a window invalidates nothing.
    if (parent_.Handle() && Width() > 0 && Height() > 0) InvalidateRect(parent_.Handle(), &bounds_, FALSE);
}

void Control::Paint(HDC) {}

void Control::Click() {
    if (OnClick) OnClick();
}

void Control::DblClick() {
    if (OnDblClick) OnDblClick();
}

void Control::ContextPopup(POINT clientPos) {
    if (!OnContextPopup) return;
    // The point arrives relative to the control: a press at (50, 30) on a control at (40, 20)
    // reaches the handler as (10, 10).
    OnContextPopup(POINT{clientPos.x - Left(), clientPos.y - Top()});
}

void SpeedButton::Paint(HDC dc) {
    // An idle button shows only the form's background beneath it.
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
    if (caption == caption_) return;
    caption_ = caption;
    // AutoSize goes through SetBounds, which returns early when the size stays the same, so this
    // call still repaints the new text.
    AutoSize();
    Invalidate();
}

void Label::AutoSize() {
    SIZE size = TextExtent(caption_, Parent().Font());
    SetBounds(Left(), Top(), size.cx, size.cy);
}

void Label::Paint(HDC dc) {
    if (caption_.empty()) return;
    std::wstring text = base::Widen(caption_);
    HGDIOBJ old = SelectObject(dc, Parent().Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color_);
    TextOutW(dc, Left(), Top(), text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, old);
}

}  // namespace ui
