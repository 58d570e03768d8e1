// Controls that are real child windows of the system's own classes: the user tabs to
// them, clicks them and types in them. Each sits on a host (a form or a group box),
// shows the forms' font and runs its events under the guard.
//
// Tab order: a host's child controls are visited in ascending TabOrder, equal orders
// in the order the controls were made; a control's TabOrder starts as the number of
// child controls made on its host before it. The order is the host's stacking order
// of its child windows, which is what the system's dialog navigation walks.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ui/events.h"

namespace ui {

class ChildControl;

// Position and size in the host's client coordinates: pixels on screen, or designed
// units (pixels at 96 DPI) where a function says so.
struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
};

// What child controls sit on.
class ControlHost {
public:
    virtual HWND HostHandle() const = 0;
    // The colour behind the controls, and a brush of it for their backgrounds.
    virtual COLORREF BackgroundColor() const = 0;
    virtual HBRUSH BackgroundBrush() const = 0;
    // Told once for every child control made on the host or below it.
    virtual void ChildControlCreated() = 0;
    // The DPI the host is drawn at: its child controls' designed bounds and font are
    // scaled to it.
    virtual int Dpi() const = 0;

    // Lays the host's child controls out again, and the ones on them, after a change
    // of the DPI.
    void RescaleChildren() const;

    // Restacks the host's child controls by tab order.
    void ArrangeTabOrder() const;

    // Answers a notification a child window sends its parent (WM_COMMAND, WM_CTLCOLOR...)
    // through the child control it comes from. False for any other message, for one
    // from no child control, and when the control leaves it to the default.
    static bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

protected:
    ~ControlHost() = default;
};

class ChildControl {
public:
    ChildControl(const ChildControl&) = delete;
    ChildControl& operator=(const ChildControl&) = delete;
    virtual ~ChildControl();

    HWND Handle() const { return handle_; }
    ControlHost& Host() const { return host_; }
    // The child control that owns a window, or null.
    static ChildControl* FromHandle(HWND window);

    // Where the control stands, in pixels.
    Bounds GetBounds() const;
    // Places the control at designed bounds (96-DPI units), scaled by the host's DPI.
    void SetBounds(const Bounds& designed);
    const Bounds& DesignedBounds() const { return designed_; }
    // Moves and sizes the window to bounds in pixels, leaving the designed ones.
    void Place(const Bounds& pixels);

    std::string Text() const;
    void SetText(const std::string& text);

    bool Enabled() const;
    void SetEnabled(bool enabled);

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    // Whether Tab stops on the control.
    bool TabStop() const;

    bool Focused() const;
    void SetFocus();

    // Called by the host for the notifications its child windows send it.
    // A WM_COMMAND notification code of this control.
    virtual void Command(WORD /*code*/) {}
    // The background brush for a WM_CTLCOLOR... message, after setting the colours of
    // the DC; null leaves the message to the default. By default buttons and static
    // texts take the host's background.
    virtual HBRUSH ControlColor(UINT msg, HDC dc);

protected:
    ChildControl(ControlHost& host, const wchar_t* className, DWORD style, DWORD exStyle, const Bounds& bounds,
                 const std::string& text);

    // Every message of the window, before the system's class sees it.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);
    // After the window moved or changed size.
    virtual void BoundsChanged() {}
    // Takes the font and the designed bounds at the host's DPI again.
    virtual void Rescale();
    // The font the control shows at the host's DPI: the forms' font.
    virtual HFONT ControlFont() const;
    int Scaled(int designed) const;
    void SetFont(HFONT font);

private:
    friend class ControlHost;
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);

    ControlHost& host_;
    HWND handle_ = nullptr;
    Bounds designed_;
    // Counts the child controls made in this run: the tie-break of equal tab orders.
    unsigned sequence_;
    int tabOrder_ = 0;
};

// A group box with its caption. Child controls sit on it; OnMouseMove runs while the
// mouse moves over its bare area, not over a control on it. Clicks on the bare area
// do nothing. Its background is its host's.
class GroupBox : public ChildControl, public ControlHost {
public:
    GroupBox(ControlHost& host, const Bounds& bounds, const std::string& caption);

    HWND HostHandle() const override { return Handle(); }
    COLORREF BackgroundColor() const override { return Host().BackgroundColor(); }
    HBRUSH BackgroundBrush() const override { return Host().BackgroundBrush(); }
    void ChildControlCreated() override { Host().ChildControlCreated(); }
    int Dpi() const override { return Host().Dpi(); }

    NotifyEvent OnMouseMove;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void Rescale() override;
};

// A check box. Setting its state from code runs OnClick exactly when the state
// changes, and what the handler throws reaches the code that set it. A click, or the
// space key while it has the focus, toggles it and runs OnClick once, under the guard.
class CheckBox : public ChildControl {
public:
    CheckBox(ControlHost& host, const Bounds& bounds, const std::string& caption);

    bool Checked() const;
    void SetChecked(bool checked);

    NotifyEvent OnClick;

    void Command(WORD code) override;
};

// Radio buttons of which one is checked: a click on one, or the space key while it has
// the focus, checks it, unchecks the others and runs OnChange once, under the guard.
// Setting the choice from code runs OnChange exactly when it changes. The buttons sit
// on one host; Tab stops at each.
class RadioButtons {
public:
    struct Choice {
        Bounds bounds;
        std::string caption;
    };
    // The first choice is checked.
    RadioButtons(ControlHost& host, std::initializer_list<Choice> choices);
    ~RadioButtons();
    RadioButtons(const RadioButtons&) = delete;
    RadioButtons& operator=(const RadioButtons&) = delete;

    int Selected() const { return selected_; }
    // An index out of range is ignored.
    void Select(int index);
    int Count() const;
    ChildControl& ButtonAt(int index);

    NotifyEvent OnChange;

private:
    class Item;
    std::vector<std::unique_ptr<Item>> buttons_;
    int selected_ = 0;
};

// A push button; a click or the space key runs OnClick under the guard. Never the
// default button.
class PushButton : public ChildControl {
public:
    PushButton(ControlHost& host, const Bounds& bounds, const std::string& caption);

    NotifyEvent OnClick;

    void Command(WORD code) override;
};

// A line with a raised bevel: the highlight colour on its first row, the shadow
// colour on the row below it (shown when the line is two rows high or more).
class BevelLine : public ChildControl {
public:
    BevelLine(ControlHost& host, const Bounds& bounds);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
};

// A one-line text sized to its text in the forms' font; its designed place is its
// top-left corner.
class StaticText : public ChildControl {
public:
    StaticText(ControlHost& host, int left, int top, const std::string& text);
    // Sets the text and resizes to it.
    void SetCaption(const std::string& text);

protected:
    void Rescale() override;

private:
    void SizeToText();
};

// A one-line edit box with a sunken border.
class Edit : public ChildControl {
public:
    Edit(ControlHost& host, const Bounds& bounds, const std::string& text);

protected:
    Edit(ControlHost& host, const Bounds& bounds, const std::string& text, DWORD style, DWORD exStyle);
};

// An edit box with its label above it, kLabelSpacing designed pixels apart, at the
// same left.
class LabeledEdit : public Edit {
public:
    static constexpr int kLabelSpacing = 3;

    LabeledEdit(ControlHost& host, const Bounds& bounds, const std::string& label, const std::string& text);

    StaticText& Label() { return label_; }
    const StaticText& Label() const { return label_; }

protected:
    void BoundsChanged() override;

private:
    StaticText label_;
};

// A read-only edit box without border shown as a link: the forms' font underlined in
// a colour of its own, the host's background, a hand cursor. Entering it by Tab does
// not select its text. OnClick runs when the left button goes down and up on it,
// OnMouseMove while the mouse moves over it; both under the guard.
class LinkEdit : public Edit {
public:
    LinkEdit(ControlHost& host, const Bounds& bounds, const std::string& text, COLORREF fontColor);

    COLORREF FontColor() const { return fontColor_; }
    void SetFontColor(COLORREF color);

    NotifyEvent OnClick;
    NotifyEvent OnMouseMove;

    HBRUSH ControlColor(UINT msg, HDC dc) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    HFONT ControlFont() const override;

private:
    COLORREF fontColor_;
    bool pressed_ = false;
};

// The system's hot-key control (HOTKEY_CLASS) with a sunken border: it takes the
// combination the user presses while it has the focus and shows it by name. Its value
// is the control's own (HKM_GETHOTKEY): the virtual-key code in the low byte, the
// HOTKEYF_ modifier flags in the high byte; 0 is no combination (Backspace clears
// it). A key alone or with Shift alone is taken with Ctrl+Alt: a hotkey takes its
// combination from every program.
class HotkeyEdit : public ChildControl {
public:
    HotkeyEdit(ControlHost& host, const Bounds& bounds);

    WORD Value() const;
    void SetValue(WORD value);
};

}  // namespace ui
