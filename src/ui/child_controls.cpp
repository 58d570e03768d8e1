/*
 * Wraps the system's BUTTON, STATIC, EDIT and hot-key classes as child controls. The base
 * constructor creates the window at the host's DPI, gives it an id, and sets a window property
 * that leads back to the object. It also installs a subclass procedure that sends every message to
 * the virtual HandleMessage. A host passes the WM_COMMAND and WM_CTLCOLOR... notifications it
 * receives through ReflectToChild to the control that sent them, found by that property. Tab order
 * is kept by restacking the host's children, and a DPI change rescales every control before each
 * one places its dependents. The object and its window can end in either order: deleting the
 * object destroys the window, and a window destroyed with its host clears the object's handle.
 */
#include "ui/child_controls.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/font.h"
#include "ui/window.h"

namespace ui {
namespace {
// SetWindowSubclass and RemoveWindowSubclass identify a subclass by procedure and id together, so
// every install and removal must pass this same id.
constexpr UINT_PTR kSubclassId = 1;
// The window property that leads from a child window to its control.
constexpr const wchar_t* kControlProperty = L"ZorvaneChildControl";
// Child window identifiers start above IDOK and IDCANCEL, which the dialog
// navigation sends for Enter and Escape.
constexpr unsigned kFirstId = 100;

// Numbers controls in construction order across all hosts, starting at 0; as an unsigned it wraps
// to 0 after its largest value.
unsigned NextSequence() {
    static unsigned sequence = 0;
    return sequence++;
}

// Only direct children of the host are listed, in their current stacking order. Windows without
// the control property are skipped, and so are controls sitting on a group box, because those are
// the group box's children.
std::vector<ChildControl*> ChildControlsOf(HWND host) {
    std::vector<ChildControl*> controls;
    for (HWND child = GetWindow(host, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ChildControl* control = ChildControl::FromHandle(child)) controls.push_back(control);
    return controls;
}
}  // namespace

// The sort puts the controls in tab order; the loop then stacks each one directly after the one
// before it.
void ControlHost::ArrangeTabOrder() const {
    std::vector<ChildControl*> controls = ChildControlsOf(HostHandle());
    // Made earlier means stacked earlier among equal orders.
    std::sort(controls.begin(), controls.end(), [](const ChildControl* a, const ChildControl* b) {
        // Example: orders 2, 0, 0 on controls with sequences 5, 6, 7 sort to sequence 6, then 7,
        // then 5.
        return a->TabOrder() != b->TabOrder() ? a->TabOrder() < b->TabOrder() : a->sequence_ < b->sequence_;
    });
    // Starting from HWND_TOP puts the first control in tab order on top of the stack, where the
    // dialog navigation begins.
    HWND after = HWND_TOP;
    for (ChildControl* control : controls) {
        SetWindowPos(control->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control->Handle();
    }
}

// Every control first, then each places what follows it (a label its edit), so the
// order of the children does not matter.
void ControlHost::RescaleChildren() const {
    std::vector<ChildControl*> controls = ChildControlsOf(HostHandle());
    // A group box's Rescale also rescales the controls on it, so nested hosts are covered by this
    // single pass.
    for (ChildControl* control : controls) control->Rescale();
    for (ChildControl* control : controls) control->BoundsChanged();
}

// For these messages lp holds the sending child's window, and wp holds the notification code or
// the DC.
bool ControlHost::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg != WM_COMMAND && msg != WM_CTLCOLORBTN && msg != WM_CTLCOLORSTATIC && msg != WM_CTLCOLOREDIT) return false;
    ChildControl* control = ChildControl::FromHandle(reinterpret_cast<HWND>(lp));
    if (!control) return false;
    // A WM_COMMAND from a known control always counts as handled, with result 0, even when Command
    // ignores the code.
    if (msg == WM_COMMAND) {
        control->Command(HIWORD(wp));
        result = 0;
        return true;
    }
    HBRUSH brush = control->ControlColor(msg, reinterpret_cast<HDC>(wp));
    // A null brush leaves the message to the host's default handling, for example WM_CTLCOLOREDIT
    // under the base ControlColor.
    if (!brush) return false;
    result = reinterpret_cast<LRESULT>(brush);
    return true;
}

ChildControl::ChildControl(ControlHost& host, const wchar_t* className, DWORD style, DWORD exStyle,
                           const Bounds& bounds, const std::string& text)
    : host_(host), designed_(bounds), sequence_(NextSequence()) {
    // Counted before this window exists, so the first control on a host gets order 0, the next 1,
    // and so on.
    tabOrder_ = static_cast<int>(ChildControlsOf(host.HostHandle()).size());
    // Keeps ids between 100 and 60099 so they fit the 16-bit control id of WM_COMMAND. Example:
    // sequence 60005 gives id 105, so ids repeat after 60000 controls.
    UINT_PTR id = kFirstId + sequence_ % 60000;
    const std::wstring caption = base::Widen(text);
    // The designed bounds are scaled to the host's DPI here; designed_ keeps the unscaled ones for
    // a later Rescale.
    handle_ = CreateWindowOrThrow({.className = className,
                                   .caption = caption.c_str(),
                                   .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                                   .exStyle = exStyle,
                                   .x = Scaled(bounds.left),
                                   .y = Scaled(bounds.top),
                                   .width = Scaled(bounds.width),
                                   .height = Scaled(bounds.height),
                                   .parent = host.HostHandle()});
    SetWindowLongPtrW(handle_, GWLP_ID, static_cast<LONG_PTR>(id));
    // The property is what FromHandle reads, and the subclass reference data is the same pointer
    // that SubclassProc uses.
    SetPropW(handle_, kControlProperty, this);
    SetWindowSubclass(handle_, &ChildControl::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    SetFont(DefaultFont(host.Dpi()));
    // The host is told only once the window is fully set up, with its id, property, subclass and
    // font in place.
    host_.ChildControlCreated();
}

ChildControl::~ChildControl() {
    // A null handle means WM_NCDESTROY already detached the window, so there is nothing left to
    // destroy.
    if (!handle_) return;
    HWND h = handle_;
    // Detaching before DestroyWindow keeps the messages sent during destruction away from an
    // object that is being torn down.
    RemoveWindowSubclass(h, &ChildControl::SubclassProc, kSubclassId);
    RemovePropW(h, kControlProperty);
    handle_ = nullptr;
    DestroyWindow(h);
}

ChildControl* ChildControl::FromHandle(HWND window) {
    return window ? static_cast<ChildControl*>(GetPropW(window, kControlProperty)) : nullptr;
}

LRESULT CALLBACK ChildControl::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    auto* control = reinterpret_cast<ChildControl*>(self);
    // On WM_NCDESTROY the subclass and property are removed and handle_ is cleared, so the
    // object's later destructor skips DestroyWindow.
    if (msg == WM_NCDESTROY) {
        // The host went first and took the window with it.
        RemoveWindowSubclass(hwnd, &ChildControl::SubclassProc, kSubclassId);
        RemovePropW(hwnd, kControlProperty);
        control->handle_ = nullptr;
        return DefSubclassProc(hwnd, msg, wp, lp);
    }
    // An exception must not cross the system's window procedure. It goes to the application's
    // handler instead, and the message is answered 0.
    try {
        return control->HandleMessage(msg, wp, lp);
    } catch (...) {
        Application::Instance().HandleException();
        return 0;
    }
}

LRESULT ChildControl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }

LRESULT ChildControl::Default(UINT msg, WPARAM wp, LPARAM lp) { return DefSubclassProc(handle_, msg, wp, lp); }

void ChildControl::SetFont(HFONT font) { SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

// The window rectangle comes in screen coordinates; mapping its two corner points turns it into
// the host's client coordinates.
Bounds ChildControl::GetBounds() const {
    RECT r{};
    GetWindowRect(handle_, &r);
    MapWindowPoints(nullptr, host_.HostHandle(), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

int ChildControl::Scaled(int designed) const { return ScaleToDpi(designed, host_.Dpi()); }

void ChildControl::Place(const Bounds& pixels) {
    // SWP_NOZORDER keeps the stacking, and therefore the tab order, unchanged when a control
    // moves.
    SetWindowPos(handle_, nullptr, pixels.left, pixels.top, pixels.width, pixels.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ChildControl::SetBounds(const Bounds& designed) {
    designed_ = designed;
    // designed_ is stored first because Rescale later rebuilds the pixel bounds from it.
    // BoundsChanged then lets a control such as LabeledEdit move the windows that follow it.
    Place({Scaled(designed.left), Scaled(designed.top), Scaled(designed.width), Scaled(designed.height)});
    BoundsChanged();
}

HFONT ChildControl::ControlFont() const { return DefaultFont(host_.Dpi()); }

// BoundsChanged is not called here; RescaleChildren calls it for every control once all of them
// are rescaled.
void ChildControl::Rescale() {
    SetFont(ControlFont());
    Place({Scaled(designed_.left), Scaled(designed_.top), Scaled(designed_.width), Scaled(designed_.height)});
}

std::string ChildControl::Text() const { return ReadWindowText(handle_); }

void ChildControl::SetText(const std::string& text) { WriteWindowText(handle_, text); }

bool ChildControl::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }

void ChildControl::SetEnabled(bool enabled) { EnableWindow(handle_, enabled); }

void ChildControl::SetTabOrder(int order) {
    tabOrder_ = order;
    // Each change restacks all the host's controls, not only this one.
    host_.ArrangeTabOrder();
}

bool ChildControl::TabStop() const { return (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_TABSTOP) != 0; }

bool ChildControl::Focused() const { return GetFocus() == handle_; }

void ChildControl::SetFocus() { ::SetFocus(handle_); }

HBRUSH ChildControl::ControlColor(UINT msg, HDC dc) {
    // WM_CTLCOLOREDIT returns null, so editable text keeps the system's colours; buttons and
    // static texts get the window text colour on the host's background.
    if (msg != WM_CTLCOLORSTATIC && msg != WM_CTLCOLORBTN) return nullptr;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, host_.BackgroundColor());
    return host_.BackgroundBrush();
}

GroupBox::GroupBox(ControlHost& host, const Bounds& bounds, const std::string& caption)
    : ChildControl(host, L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, bounds, caption) {}

void GroupBox::Rescale() {
    ChildControl::Rescale();
    // The box is placed first, then its children, whose positions are relative to the box.
    RescaleChildren();
}

LRESULT GroupBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT reflected = 0;
    // Controls on the box are its child windows, so their notifications arrive here rather than at
    // the form.
    if (ReflectToChild(msg, wp, lp, reflected)) return reflected;
    switch (msg) {
    // The system's group box lets the mouse through to what lies below it; this one
    // takes it where no control of its own covers it.
    case WM_NCHITTEST: return HTCLIENT;
    case WM_MOUSEMOVE:
        if (OnMouseMove) Guarded([&] { OnMouseMove(); });
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    // Swallowed so that the button class never acts on clicks on the bare area.
    case WM_LBUTTONDBLCLK: return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(Handle(), &r);
        // Fills the client area with the host's background and returns 1 to report that it is
        // erased.
        FillRect(reinterpret_cast<HDC>(wp), &r, BackgroundBrush());
        return 1;
    }
    }
    return Default(msg, wp, lp);
}

CheckBox::CheckBox(ControlHost& host, const Bounds& bounds, const std::string& caption)
    : ChildControl(host, L"BUTTON", BS_CHECKBOX | WS_TABSTOP, 0, bounds, caption) {}

bool CheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
    // The early return is what limits OnClick to real changes. OnClick runs unguarded here, so
    // whatever it throws reaches the caller.
    if (checked == Checked()) return;
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (OnClick) OnClick();
}

void CheckBox::Command(WORD code) {
    // A disabled box ignores the click. The toggle runs under Guarded, so a throwing handler goes
    // to the guard.
    if (code == BN_CLICKED && Enabled()) Guarded([&] { SetChecked(!Checked()); });
}

class RadioButtons::Item : public ChildControl {
public:
    Item(ControlHost& host, const Choice& choice, RadioButtons& owner, int index)
        : ChildControl(host, L"BUTTON", BS_RADIOBUTTON | WS_TABSTOP, 0, choice.bounds, choice.caption),
          owner_(owner),
          index_(index) {}
    void Show(bool checked) { SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }
    void Command(WORD code) override {
        // The click only reports its index; the owner decides whether anything changes.
        if (code == BN_CLICKED && Enabled()) Guarded([&] { owner_.Select(index_); });
    }

private:
    RadioButtons& owner_;
    int index_;
};

RadioButtons::RadioButtons(ControlHost& host, std::initializer_list<Choice> choices) {
    for (const Choice& choice : choices)
        buttons_.push_back(std::make_unique<Item>(host, choice, *this, static_cast<int>(buttons_.size())));
    // Marks the first button to match selected_, which starts at 0; with no choices nothing is
    // marked and selected_ stays 0.
    if (!buttons_.empty()) buttons_[0]->Show(true);
}

RadioButtons::~RadioButtons() = default;

int RadioButtons::Count() const { return static_cast<int>(buttons_.size()); }

// at() throws std::out_of_range for an index outside 0 to Count() - 1.
ChildControl& RadioButtons::ButtonAt(int index) { return *buttons_.at(static_cast<std::size_t>(index)); }

void RadioButtons::Select(int index) {
    // Choosing the current selection again changes nothing and does not run OnChange.
    if (index < 0 || index >= Count() || index == selected_) return;
    selected_ = index;
    // Every button is rewritten, so exactly one shows the check after the change.
    for (int i = 0; i < Count(); ++i) buttons_[static_cast<std::size_t>(i)]->Show(i == index);
    if (OnChange) OnChange();
}

PushButton::PushButton(ControlHost& host, const Bounds& bounds, const std::string& caption)
    : ChildControl(host, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, bounds, caption) {}

void PushButton::Command(WORD code) {
    if (code == BN_CLICKED && Enabled() && OnClick) Guarded([&] { OnClick(); });
}

BevelLine::BevelLine(ControlHost& host, const Bounds& bounds)
    : ChildControl(host, L"STATIC", SS_NOTIFY, 0, bounds, "") {}

LRESULT BevelLine::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // The paint below covers the whole client area, so erasing is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        base::PaintDc paint(Handle());
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(paint.Get(), &r, Host().BackgroundBrush());
        // min caps each row to the height. At height 1 the shadow rectangle is 1 to 1 and empty;
        // at height 0 both rectangles are empty.
        RECT highlight{0, 0, r.right, std::min<LONG>(1, r.bottom)};
        FillRect(paint.Get(), &highlight, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        RECT shadow{0, 1, r.right, std::min<LONG>(2, r.bottom)};
        FillRect(paint.Get(), &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
        return 0;
    }
    }
    return Default(msg, wp, lp);
}

StaticText::StaticText(ControlHost& host, int left, int top, const std::string& text)
    : ChildControl(host, L"STATIC", SS_LEFT | SS_NOTIFY, 0, {left, top, 0, 0}, "") {
    SetCaption(text);
}

void StaticText::SetCaption(const std::string& text) {
    SetText(text);
    SizeToText();
}

void StaticText::SizeToText() {
    // Measured in ControlFont at the host's DPI. Only the size changes, the current pixel position
    // is kept, and designed_ keeps width and height 0.
    SIZE size = TextExtent(Text(), ControlFont());
    Bounds b = GetBounds();
    Place({b.left, b.top, size.cx, size.cy});
}

void StaticText::Rescale() {
    // The base Rescale places the window at its designed corner with zero size, then SizeToText
    // restores the size.
    ChildControl::Rescale();
    SizeToText();
}

Edit::Edit(ControlHost& host, const Bounds& bounds, const std::string& text)
    : Edit(host, bounds, text, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE) {}

Edit::Edit(ControlHost& host, const Bounds& bounds, const std::string& text, DWORD style, DWORD exStyle)
    : ChildControl(host, L"EDIT", style, exStyle, bounds, text) {}

// The label is placed by its edit, in pixels: its line height is the font's at the
// host's DPI, not a designed number.
LabeledEdit::LabeledEdit(ControlHost& host, const Bounds& bounds, const std::string& label, const std::string& text)
    : Edit(host, bounds, text), label_(host, bounds.left, bounds.top, label) {
    BoundsChanged();
}

void LabeledEdit::BoundsChanged() {
    Bounds edit = GetBounds();
    Bounds label = label_.GetBounds();
    // Example: edit top 50, label height 15, Scaled(kLabelSpacing) 3 gives a label top of 50 - 15
    // - 3 = 32.
    label_.Place({edit.left, edit.top - label.height - Scaled(kLabelSpacing), label.width, label.height});
}

LinkEdit::LinkEdit(ControlHost& host, const Bounds& bounds, const std::string& text, COLORREF fontColor)
    : Edit(host, bounds, text, ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, 0), fontColor_(fontColor) {
    // The base constructor gave the plain default font; this replaces it with the underlined one.
    SetFont(ControlFont());
}

HFONT LinkEdit::ControlFont() const { return DefaultUnderlinedFont(Host().Dpi()); }

void LinkEdit::SetFontColor(COLORREF color) {
    if (color == fontColor_) return;
    fontColor_ = color;
    // Repaints only when the colour actually changes.
    InvalidateRect(Handle(), nullptr, TRUE);
}

HBRUSH LinkEdit::ControlColor(UINT msg, HDC dc) {
    // A read-only edit sends WM_CTLCOLORSTATIC, so the base returns the host's brush; only then is
    // its text colour replaced.
    HBRUSH brush = ChildControl::ControlColor(msg, dc);
    if (brush) SetTextColor(dc, fontColor_);
    return brush;
}

LRESULT LinkEdit::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SETCURSOR:
        // Only over the client area; other hit-test codes fall through to the default cursor.
        if (LOWORD(lp) != HTCLIENT) break;
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    case WM_GETDLGCODE:
        // The dialog navigation selects the whole text of an edit it enters unless
        // the edit declines.
        return Default(msg, wp, lp) & ~static_cast<LRESULT>(DLGC_HASSETSEL);
    case WM_MOUSEMOVE:
        if (OnMouseMove) Guarded([&] { OnMouseMove(); });
        break;
    // Records a press that started on the link; the edit still handles the press through the
    // default.
    case WM_LBUTTONDOWN: pressed_ = true; break;
    case WM_LBUTTONUP: {
        // The edit handles the release first. A release outside the client rectangle, after
        // dragging off the link, runs no OnClick.
        LRESULT result = Default(msg, wp, lp);
        bool clicked = pressed_;
        pressed_ = false;
        RECT r;
        GetClientRect(Handle(), &r);
        POINT pos{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (clicked && PtInRect(&r, pos) && OnClick) Guarded([&] { OnClick(); });
        return result;
    }
    // Cancelling mode clears the press, so a later release does not count as a click.
    case WM_CANCELMODE: pressed_ = false; break;
    }
    return Default(msg, wp, lp);
}

HotkeyEdit::HotkeyEdit(ControlHost& host, const Bounds& bounds)
    : ChildControl(host, HOTKEY_CLASSW, WS_TABSTOP, WS_EX_CLIENTEDGE, bounds, "") {
    // A key alone, or with Shift alone, is turned into the same key with Ctrl+Alt.
    SendMessageW(Handle(), HKM_SETRULES, HKCOMB_NONE | HKCOMB_S, MAKELPARAM(HOTKEYF_CONTROL | HOTKEYF_ALT, 0));
}

// The low word holds the virtual-key code in its low byte and the modifier flags in its high byte.
WORD HotkeyEdit::Value() const { return LOWORD(SendMessageW(Handle(), HKM_GETHOTKEY, 0, 0)); }

void HotkeyEdit::SetValue(WORD value) { SendMessageW(Handle(), HKM_SETHOTKEY, value, 0); }

}  // namespace ui
