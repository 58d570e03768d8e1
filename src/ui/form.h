// A top-level form: styles, geometry, show/create/destroy events, the controls it
// draws itself, their hints and mouse dispatch.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/window.h"

namespace ui {

enum class BorderStyle { SizeToolWin, None };
enum class FormStyle { Normal, StayOnTop };
enum class WindowState { Normal, Maximized, Minimized };

inline constexpr COLORREF kSilver = RGB(192, 192, 192);

// "MS Sans Serif", 8 point (11 pixels high): the forms' font.
HFONT DefaultFont();

class Form : public Window {
public:
    Form();
    ~Form() override;

    // Builds the window, hidden, owned by the application window, at the designed
    // bounds. The first form built becomes the application's main form.
    void CreateHandle(int left, int top, int width, int height, const std::string& caption);
    // Runs the create event under the guard; creation goes on whatever it throws.
    void DoCreate();
    // Start of destruction: hides the window and runs the destroy event under the guard.
    void BeginDestroy();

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
    // The main form's close ends the application; another form only hides.
    void Close();

    COLORREF Color() const { return color_; }

    // Draws the whole client area now, without waiting for WM_PAINT.
    void PaintNow();
    void Invalidate() const;

    // Called by the controls.
    void AddControl(Control* control);
    void ControlChanged(Control* control);
    void HintChanged(Control* control);
    Control* ControlAt(POINT clientPos) const;

    NotifyEvent OnCreate;
    NotifyEvent OnShow;
    NotifyEvent OnDestroy;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    RECT WindowRect() const;
    RECT ClientRect() const;
    DWORD StyleFor(BorderStyle style) const;
    DWORD ExStyleFor(BorderStyle style) const;
    void Rebuilt();
    void DoShow();
    void PaintTo(HDC dc);
    void OnPaint();
    void OnSize();
    void OnMouseMove(POINT pos);
    void OnMouseLeave();
    void OnButtonDown(POINT pos);
    void OnButtonUp(POINT pos);
    void OnDoubleClick(POINT pos);
    void OnContextMenu(LPARAM lp);
    void EnsureTooltip();

    std::vector<Control*> controls_;
    Control* hot_ = nullptr;
    Control* pressed_ = nullptr;
    bool tracking_ = false;
    HWND tooltip_ = nullptr;
    BorderStyle borderStyle_ = BorderStyle::SizeToolWin;
    FormStyle formStyle_ = FormStyle::Normal;
    COLORREF color_ = kSilver;
    bool destroying_ = false;
};

}  // namespace ui
