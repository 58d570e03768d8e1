// The window side of the painted controls: it keeps them in the order they were
// made, paints them over its background, finds the one under the mouse (the last
// made takes it where they overlap), tracks the one the mouse rests on and the one
// pressed, and shows their hints as tooltips.
#pragma once

#include <windows.h>

#include <vector>

#include "base/handles.h"

namespace ui {

class PaintedControl;

class PaintedControlHost {
public:
    PaintedControlHost(const PaintedControlHost&) = delete;
    PaintedControlHost& operator=(const PaintedControlHost&) = delete;

    // The window the controls are drawn on; null while there is none.
    virtual HWND HostHandle() const = 0;
    // The colour drawn behind the controls.
    virtual COLORREF BackgroundColor() const = 0;
    // The font the controls' texts are drawn and measured in.
    virtual HFONT Font() const = 0;

    // The visible control at a point of the client area, the topmost one; null for none.
    PaintedControl* ControlAt(POINT clientPos) const;
    // Draws the whole client area now, without waiting for WM_PAINT.
    void PaintNow();

protected:
    PaintedControlHost() = default;
    ~PaintedControlHost();

    // Answers the messages of painting, sizing and the mouse over the client area for
    // the controls. False for any other message, and for one the window's default
    // handling is to see as well (WM_SIZE, a context menu request off the client area).
    bool HandlePaintedControlMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

private:
    // Called by the controls.
    friend class PaintedControl;
    void Add(PaintedControl* control);
    void Remove(PaintedControl* control);
    void BoundsChanged(PaintedControl* control);
    void HintChanged(PaintedControl* control);
    void AlignToClient(PaintedControl* control) const;

    RECT ClientRect() const;
    void PaintTo(HDC dc);
    void EnsureTooltip();
    void MouseMove(POINT pos);
    void MouseLeave();
    void ButtonDown(POINT pos);
    void ButtonUp(POINT pos);
    void DoubleClick(POINT pos);
    bool ContextMenu(LPARAM lp);

    std::vector<PaintedControl*> controls_;
    PaintedControl* hot_ = nullptr;
    PaintedControl* pressed_ = nullptr;
    bool tracking_ = false;
    base::WindowHandle tooltip_;
};

}  // namespace ui
