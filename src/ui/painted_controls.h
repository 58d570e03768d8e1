// Controls that are drawn by their host window rather than being windows of their
// own. Each registers itself with its host as it is made, so the order the controls
// are made in (a class's declaration order) is the stacking order: a later one is
// drawn above an earlier one and takes the mouse where they overlap.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/events.h"

namespace ui {

class PaintedControlHost;

// The mouse position comes in the control's own coordinates.
using ContextPopupEvent = std::function<void(POINT mousePos)>;

class PaintedControl {
public:
    explicit PaintedControl(PaintedControlHost& host);
    virtual ~PaintedControl();
    PaintedControl(const PaintedControl&) = delete;
    PaintedControl& operator=(const PaintedControl&) = delete;

    PaintedControlHost& Host() const { return host_; }
    const RECT& BoundsRect() const { return bounds_; }
    int Left() const { return bounds_.left; }
    int Top() const { return bounds_.top; }
    int Width() const { return bounds_.right - bounds_.left; }
    int Height() const { return bounds_.bottom - bounds_.top; }
    void SetBounds(int left, int top, int width, int height);
    // Fills the host's client area, following its size.
    void SetAlignClient(bool on);
    bool AlignClient() const { return alignClient_; }

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on);

    bool Visible() const { return visible_; }
    void Invalidate() const;

    NotifyEvent OnClick;
    NotifyEvent OnDblClick;
    ContextPopupEvent OnContextPopup;

    // Called by the host.
    virtual void Paint(HDC dc);
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseDown() {}
    virtual void MouseUp() {}
    virtual void Click();
    virtual void DblClick();
    virtual void ContextPopup(POINT clientPos);

private:
    PaintedControlHost& host_;
    RECT bounds_{};
    bool alignClient_ = false;
    bool visible_ = true;
    bool showHint_ = false;
    std::string hint_;
};

// A flat button without caption or picture: draws its frame only while the mouse
// rests on it.
class SpeedButton : public PaintedControl {
public:
    using PaintedControl::PaintedControl;
    void Paint(HDC dc) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown() override;
    void MouseUp() override;
    void DblClick() override;

private:
    bool hot_ = false;
    bool down_ = false;
};

// A text label sized to its text, with a transparent background.
class Label : public PaintedControl {
public:
    using PaintedControl::PaintedControl;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    void SetFontColor(COLORREF color) { color_ = color; }
    COLORREF FontColor() const { return color_; }
    // Sizes the label to its text in its host's font (again after a change of the DPI).
    void AutoSize();
    void Paint(HDC dc) override;

private:
    std::string caption_;
    COLORREF color_ = RGB(0, 0, 0);
};

}  // namespace ui
