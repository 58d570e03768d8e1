// One program per settings file. Two copies sharing one settings.ini would fight over
// the tray, the file and conv.bmp, so the first start takes a lock named after the
// file and serves later starts from its message loop; a later start hands it its
// request and ends before it has read, written or shown anything. A copy in another
// folder, with a settings file of its own, takes a lock of its own and runs beside it.
//
// The lock is this user's alone: its name carries the user's SID, it is made with
// the user as its owner and the only one given access, and a lock found under the
// name counts only when its owner is this user and its level is not below this
// start's (up to medium). A name another account or a lower level took first is
// passed over for the next one, so nobody else in the session can keep the program
// from starting. The window a request goes to must belong to a process of this user
// too.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "base/handles.h"

namespace app {

// What tells one settings file from every other: its full path with "." and ".."
// resolved, the folder's short (8.3) names expanded and a "\\?\" start removed, in one
// case, hashed to 16 hexadecimal digits. Object and window names have a length limit
// and take no backslash, so the path itself cannot serve.
std::wstring SettingsFileKey(const std::string& settingsPath);

// Who a process runs as, or who made a named object: the user's SID as text and the
// integrity level (a SECURITY_MANDATORY_*_RID).
struct Identity {
    std::wstring user;
    DWORD integrity = 0;
};
// Whether a lock or window of `other` may stand for a program of the user `own`:
// the same user, at a level not below the lower of `own`'s and medium (a lock made
// at a lower level, or by a process of that level, may be a squatter's).
bool Trusted(const Identity& other, const Identity& own);
// Who the process runs as; nothing when its token cannot be read (a process of
// another account usually cannot be opened at all).
std::optional<Identity> ProcessIdentity(DWORD processId);
// Whether the window belongs to a process that is Trusted by this one.
bool WindowOfThisUser(HWND window);
// The name the lock of the settings file with `key` takes: "Local\Zorvane-", the
// user's SID, "-" and the key, then "-1", "-2", "-3" for the names after the first.
std::wstring LockName(const std::wstring& key, int alternative);
// What a later start says when the program that holds the lock of the settings file
// at `settingsPath` (UTF-8) does not take its request.
std::string RunningCopyDoesNotAnswer(const std::string& settingsPath);

class SingleInstance {
public:
    // Takes the lock of the settings file at `settingsPath` (UTF-8), which
    // makes this start the first. When another program holds it, this start offers
    // that program the request to come forward and is not the first once it is
    // taken. A program that refuses it (its exit has begun) is waited for, and the
    // lock it leaves makes this start the first; a program that neither takes it nor
    // ends within a few seconds is left alone, and this start is not the first
    // either (nor Answered). When no lock of this user's can be had under any of
    // its names, the start runs as the first, as before there was one.
    explicit SingleInstance(const std::string& settingsPath);
    // Gives the lock up: the next start is the first again.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False: another program serves this settings file and has the request; this
    // start must end at once, touching nothing.
    bool First() const { return first_; }
    // Not the first, and the program that holds the lock took the request. Not the
    // first and not answered: the program holding it neither took it nor ended in
    // time (it hangs), which the start must say.
    bool Answered() const { return answered_; }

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
    enum class Offer { Owned, Taken, Unanswered };
    Offer OfferRequest(const std::wstring& key);
    void CreateRequestWindow(const std::wstring& key);
    static LRESULT CALLBACK RequestProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT AnswerRequest(HWND window, UINT msg, WPARAM wp, LPARAM lp);

    base::KernelObject lock_;
    bool owned_ = false;
    bool first_ = true;
    bool answered_ = false;
    base::WindowHandle requestWindow_;
    State state_ = State::Starting;
    bool pending_ = false;
    std::function<void()> answer_;
};

}  // namespace app
