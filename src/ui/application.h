// The application object: title, the hidden top-level window that stands for the
// program on the taskbar and owns the forms, the message loop and the error box.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/handles.h"

namespace ui {

class Form;
enum class WindowState;

// The error box text: the message with a full stop appended when it is not empty
// and its last character has a code above that of the full stop.
std::string ErrorBoxText(const std::string& message);

class Application {
public:
    static Application& Instance();

    // Registers the window classes and creates the application window. Every window
    // of the program is made through Window, which calls it first: the first window
    // sets the application up, later calls do nothing. Throws
    // base::OutOfResourcesError when the window cannot be created.
    void Initialize();

    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }

    // The application window: carries the taskbar entry, owns forms and boxes.
    HWND Handle() const { return handle_; }

    // The first form handed over becomes the main form; closing it ends the loop.
    void SetMainForm(Form* form);
    // A form going away stops being the main form.
    void FormDestroyed(Form* form);
    Form* MainForm() const { return mainForm_; }

    // Shows the main form as the launcher asked (nCmdShow) and dispatches messages
    // until Terminate. The taskbar entry stays hidden when the main form is shown.
    void Run(int showCommand);
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ResetTerminated() { terminated_ = false; }

    // Dispatches every pending message of this thread, then returns.
    void ProcessMessages();
    // Translates and dispatches one message. A form with child controls on it gets
    // the system's keyboard navigation first: Tab and Shift+Tab move the focus in tab
    // order, the space key presses the focused button.
    void Dispatch(MSG& msg);

    // Shows the exception being handled in the error box. Call inside a catch.
    void HandleException() noexcept;
    void ShowException(const std::string& message) noexcept;

    // The error box, or what tests put in its place; either runs inside a ModalScope.
    using ErrorBox = std::function<void(const std::string& text, const std::string& caption)>;
    void SetErrorBox(ErrorBox box) { errorBox_ = std::move(box); }

    // Minimize and restore as the taskbar entry gives them. A restore shows the main
    // form again only when the minimize hid it (or a change while minimized asked for
    // it, ShowMainFormOnRestore).
    void Minimize();
    void Restore();
    bool Minimized() const { return minimized_; }
    // While minimized: whether the restore is to show the main form. A change made
    // while minimized decides what the restore shows instead of showing it now.
    void ShowMainFormOnRestore(bool show) { hiddenByMinimize_ = show; }
    // Brings the application's active window (or the application window) forward.
    void BringToFront();
    // The window of this application that was active last, or null.
    HWND ActiveWindow() const;
    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;
    // The session ends (log-off, shutdown): runs once the system has said the
    // session really ends, and must finish its work before returning, since the
    // process may be ended right after. The message loop ends after it.
    std::function<void()> OnEndSession;

private:
    Application() = default;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

    std::string title_;
    HWND handle_ = nullptr;
    base::IconHandle largeIcon_, smallIcon_;
    Form* mainForm_ = nullptr;
    bool terminated_ = false;
    bool minimized_ = false;
    bool inErrorBox_ = false;
    bool hiddenByMinimize_ = false;
    ErrorBox errorBox_;
};

// While it lives, every window of the program (every top-level window of this
// thread) is disabled, as under a task-modal box; at its end exactly the windows it
// disabled are enabled again, so one the program keeps disabled stays so. Scopes nest.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM scope);
    std::vector<HWND> disabled_;
};

// Runs an event handler; an exception that escapes it goes to the error box.
template <class F>
void Guarded(F&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        Application::Instance().HandleException();
    }
}

}  // namespace ui
