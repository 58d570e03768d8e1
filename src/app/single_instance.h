// One program per settings file. Two copies sharing one settings.ini would fight over
// the tray, the file and conv.bmp, so the first start takes a lock named after the
// file and serves later starts from its message loop; a later start hands it its
// request and ends before it has read, written or shown anything. A copy in another
// folder, with a settings file of its own, takes a lock of its own and runs beside it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "base/handles.h"

namespace app {

// What tells one settings file from every other: its full path with "." and ".."
// resolved, the folder's short (8.3) names expanded and a "\\?\" start removed, in one
// case, hashed to 16 hexadecimal digits. Object and window names have a length limit
// and take no backslash, so the path itself cannot serve.
std::wstring SettingsFileKey(const std::string& settingsPath);

class SingleInstance {
public:
    // Takes the lock of the settings file at `settingsPath` (UTF-8), which
    // makes this start the first. When another program holds it, this start offers
    // that program the request to come forward and is not the first once it is
    // taken. A program that refuses it (its exit has begun) is waited for, and the
    // lock it leaves makes this start the first; a program that neither takes it nor
    // ends within a few seconds is left alone, and this start is not the first
    // either. When no lock can be made at all, the start runs as the first, as
    // before there was one.
    explicit SingleInstance(const std::string& settingsPath);
    // Gives the lock up: the next start is the first again.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False: another program serves this settings file and has the request; this
    // start must end at once, touching nothing.
    bool First() const { return first_; }

    // From here on a request runs `answer` from this thread's message loop, after
    // the message that brought it. Requests taken before (while the program was still
    // starting) run once, from the loop, after it.
    void Serve(std::function<void()> answer);
    // The exit has begun: requests are refused from here on, so that a later start
    // waits for this program's end and runs after it. Also refused once the
    // application's loop is terminated.
    void StopServing();

private:
    enum class State { Starting, Serving, Closing };
    bool OfferRequest(const std::wstring& key);
    void CreateRequestWindow(const std::wstring& key);
    static LRESULT CALLBACK RequestProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT AnswerRequest(HWND window, UINT msg, WPARAM wp, LPARAM lp);

    base::KernelObject lock_;
    bool owned_ = false;
    bool first_ = true;
    HWND requestWindow_ = nullptr;
    State state_ = State::Starting;
    bool pending_ = false;
    std::function<void()> answer_;
};

}  // namespace app
