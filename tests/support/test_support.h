// Shared by every test executable: the recorded error boxes, temporary folders,
// small file helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/handles.h"

namespace testing_support {

// Error boxes shown since the last call (their final text, full stop included).
// The test main installs the recorder in place of the modal box.
// Puts the recorder in place of the modal box (the test main does this once).
void InstallErrorBoxRecorder();

std::vector<std::string> TakeErrorBoxes();
// Caption of the last error box recorded.
std::string LastErrorBoxCaption();

// The full path of the running test executable, however long, asked of the system
// directly (not through the program's own path functions, which tests check).
std::string ExePath();
// The folder of the running test executable, with its trailing backslash.
std::string ExeDir();

// A fresh empty folder under the system temp folder, removed with everything in it
// when the object goes. Path() ends without a separator. Names are UTF-8.
// Files and folders below it may have paths of any length, past MAX_PATH too.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    // Creates a file (and its parent folders) below the folder; returns its full path.
    std::string AddFile(const std::string& relative, const std::vector<std::uint8_t>& bytes = {}) const;
    std::string AddFile(const std::string& relative, const std::string& text) const;
    // Creates a folder (and its parents) below the folder; returns its full path.
    std::string AddDir(const std::string& relative) const;

private:
    std::string path_;
};

// A valid 24-bit bottom-up BMP of w × h in one colour.
std::vector<std::uint8_t> SolidBmp(int w, int h, COLORREF colour);

// Program text (UTF-8) in the system's 8-bit code page (Windows-1251 under the tests'
// locale): the bytes settings.ini and the 8-bit registry readers hold.
std::string Ansi(const std::string& text);

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// What tells a rewritten file from an untouched one: the file itself, its size and
// its last write.
struct FileState {
    DWORD volume = 0, indexHigh = 0, indexLow = 0, sizeLow = 0;
    FILETIME lastWrite{};
    bool operator==(const FileState& o) const {
        return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow && sizeLow == o.sizeLow &&
               CompareFileTime(&lastWrite, &o.lastWrite) == 0;
    }
};
// Nothing when the file cannot be opened.
std::optional<FileState> StateOf(const std::string& path);
// The file opened for reading and shared with nobody, as a program that holds it
// does: while the handle lives, nothing else can open, replace or delete it.
base::FileHandle LockFile(const std::string& path);
// Removes the folder and everything below it, paths of any length.
void RemoveTree(const std::string& path);
// The names in a folder, "." and ".." left out, paths of any length: in the order the
// file system returns them, or sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
std::vector<std::string> SortedFolderEntries(const std::string& folder);
// Makes link a directory link to target: with the system's own call where it may
// make one, else (under Wine, which makes Unix links for it) with ln through Wine's
// start /unix. False when no link is there after.
bool MakeDirectoryLink(const std::string& link, const std::string& target);

// Another process holding a file open for writing: a suspended child that inherited
// a write handle to it, ended when the object goes.
class HeldForWritingElsewhere {
public:
    explicit HeldForWritingElsewhere(const std::string& path);
    ~HeldForWritingElsewhere();
    HeldForWritingElsewhere(const HeldForWritingElsewhere&) = delete;
    HeldForWritingElsewhere& operator=(const HeldForWritingElsewhere&) = delete;
    // True when opening the file for reading with writers shut out now fails with a
    // sharing violation, as it should while the other process holds it.
    bool Holding() const;

private:
    std::string path_;
    base::KernelObject process_;
};

// A file opened as a virus scanner or an indexer opens it, and let go after the given
// time by a thread of its own (joined when the object goes).
class HeldForAMoment {
public:
    HeldForAMoment(const std::string& path, DWORD access, DWORD share, DWORD milliseconds);
    ~HeldForAMoment();
    HeldForAMoment(const HeldForAMoment&) = delete;
    HeldForAMoment& operator=(const HeldForAMoment&) = delete;
    // Whether the file could be opened.
    bool Holding() const { return opened_; }

private:
    base::FileHandle file_;
    bool opened_ = false;
    std::thread release_;
};

// Dispatches messages for about the given time, as the application's loop does.
void PumpMessagesFor(DWORD milliseconds);
// Dispatches messages until done says so, or until the deadline has passed; returns
// done's last answer. The deadline is generous: it only ends a test that would
// otherwise wait for ever.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD deadlineMilliseconds = 60000);

// The key pressed with the modifiers held, then all let go in the other order, as the
// system's input queue gets it from a real keyboard (SendInput); false when the system
// took fewer events.
bool PressCombination(std::initializer_list<WORD> modifiers, WORD key);
// Ctrl+Alt+key, the same way.
bool PressWithCtrlAlt(WORD key);

// True when the shell holds the notification icon `id` of the window: it accepts a
// change that changes nothing only for an icon it has.
bool ShellHoldsIcon(HWND window, UINT id);

// Every top-level window of this thread, with whether it is enabled.
std::map<HWND, bool> ThreadWindows();

// Work that arrives with the next message pump of this thread, wherever that runs
// (the walk's per-folder pump, the message loop): each Post queues a message to a
// message-only window, and the function runs when that message is dispatched.
// Message-only, so it is not one of the thread's top-level windows.
class PostedCall {
public:
    PostedCall();
    ~PostedCall();
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;
    void Post(std::function<void()> call);
    // How many posted calls have run.
    int Ran() const { return ran_; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
    HWND window_ = nullptr;
    std::vector<std::function<void()>> calls_;
    int ran_ = 0;
};

}  // namespace testing_support
