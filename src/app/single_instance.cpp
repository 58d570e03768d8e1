#include "app/single_instance.h"

#include <cstdint>
#include <utility>

#include "base/text.h"
#include "ui/application.h"

namespace app {
namespace {

// The window a running program is found by: message-only, so no broadcast reaches
// it and no list of top-level windows shows it; its name is the settings file's key.
constexpr const wchar_t* kRequestClass = L"ZorvaneSettingsFileOwner";
// Sent by a later start; the answer says whether the request was taken.
constexpr UINT kRequestMessage = WM_APP + 1;
constexpr LRESULT kTaken = 1;
// Posted by the program to itself, so that a request is answered from its own loop
// and the later start is let go at once.
constexpr UINT kRunAnswerMessage = WM_APP + 2;

// How long a later start offers its request and waits for the lock altogether, how
// long one offer may wait for the program to answer, and the pause between tries.
constexpr DWORD kGiveUpMs = 10000;
constexpr DWORD kOfferTimeoutMs = 2000;
constexpr DWORD kRetryMs = 100;

bool StartsWith(const std::wstring& text, const wchar_t* start) { return text.rfind(start, 0) == 0; }

// A path as the system's path function hands it out, or the input when it fails.
template <class F>
std::wstring Rewritten(const std::wstring& path, F call) {
    DWORD size = call(path.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::wstring out(size, L'\0');
    DWORD length = call(path.c_str(), out.data(), size);
    if (length == 0 || length >= size) return path;
    out.resize(length);
    return out;
}

// The one spelling of a settings file's path that every way of naming it comes to.
std::wstring NormalisedPath(const std::string& settingsPath) {
    std::wstring path = base::Widen(settingsPath);
    // A start through a "\\?\" path names the same file as one without.
    if (StartsWith(path, L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
    else if (StartsWith(path, L"\\\\?\\"))
        path = path.substr(4);
    path = Rewritten(
        path, [](const wchar_t* in, wchar_t* out, DWORD size) { return GetFullPathNameW(in, size, out, nullptr); });
    // The folder exists (the program was started from it) while the file may not,
    // so the short names are expanded on the folder alone.
    const std::size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos) {
        const std::wstring folder = path.substr(0, slash + 1);
        path = Rewritten(folder,
                         [](const wchar_t* in, wchar_t* out, DWORD size) { return GetLongPathNameW(in, out, size); }) +
               path.substr(slash + 1);
    }
    // The file system matches names without regard to case, Cyrillic letters too.
    if (!path.empty()) CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

}  // namespace

std::wstring SettingsFileKey(const std::string& settingsPath) {
    // 64-bit FNV-1a over the UTF-16 code units, low byte first.
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t unit : NormalisedPath(settingsPath)) {
        for (unsigned byte : {static_cast<unsigned>(unit) & 0xFFu, (static_cast<unsigned>(unit) >> 8) & 0xFFu}) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    }
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring key(16, L'0');
    for (int i = 15; i >= 0; --i, hash >>= 4) key[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    return key;
}

SingleInstance::SingleInstance(const std::string& settingsPath) {
    const std::wstring key = SettingsFileKey(settingsPath);
    // Local\: one program per settings file in each log-on session.
    const std::wstring lockName = L"Local\\Zorvane-" + key;
    lock_.Reset(CreateMutexW(nullptr, TRUE, lockName.c_str()));
    if (!lock_) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        owned_ = true;
        CreateRequestWindow(key);
        return;
    }
    first_ = !OfferRequest(key);
    if (first_) CreateRequestWindow(key);
}

// Offers the request until it is taken, the lock comes free or the time is up. True
// when the other program has it (or cannot be reached: the time ran out), false when
// this start owns the lock now.
bool SingleInstance::OfferRequest(const std::wstring& key) {
    const DWORD start = GetTickCount();
    for (;;) {
        // The other program ended (its lock abandoned counts too: it died).
        const DWORD waited = WaitForSingleObject(lock_.Get(), 0);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            owned_ = true;
            return false;
        }
        // Its window comes a moment after its lock: until then, and while it refuses,
        // the offer is made again.
        if (HWND other = FindWindowExW(HWND_MESSAGE, nullptr, kRequestClass, key.c_str())) {
            DWORD otherProcess = 0;
            GetWindowThreadProcessId(other, &otherProcess);
            // The user started this copy: the one that answers may come to the front.
            AllowSetForegroundWindow(otherProcess);
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(other, kRequestMessage, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kOfferTimeoutMs,
                                    &answer) &&
                answer == static_cast<DWORD_PTR>(kTaken))
                return true;
        }
        if (GetTickCount() - start > kGiveUpMs) return true;
        const DWORD paused = WaitForSingleObject(lock_.Get(), kRetryMs);
        if (paused == WAIT_OBJECT_0 || paused == WAIT_ABANDONED) {
            owned_ = true;
            return false;
        }
    }
}

void SingleInstance::CreateRequestWindow(const std::wstring& key) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpfnWndProc = &SingleInstance::RequestProc;
    wc.lpszClassName = kRequestClass;
    RegisterClassExW(&wc);  // fails harmlessly when registered already
    requestWindow_ =
        CreateWindowExW(0, kRequestClass, key.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (requestWindow_) SetWindowLongPtrW(requestWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

SingleInstance::~SingleInstance() {
    if (requestWindow_) DestroyWindow(requestWindow_);
    if (owned_) ReleaseMutex(lock_.Get());
}

void SingleInstance::Serve(std::function<void()> answer) {
    if (state_ == State::Closing) return;
    state_ = State::Serving;
    answer_ = std::move(answer);
    if (pending_ && requestWindow_) PostMessageW(requestWindow_, kRunAnswerMessage, 0, 0);
    pending_ = false;
}

void SingleInstance::StopServing() {
    state_ = State::Closing;
    answer_ = nullptr;
    pending_ = false;
}

LRESULT CALLBACK SingleInstance::RequestProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, msg, wp, lp);
    return self->AnswerRequest(window, msg, wp, lp);
}

LRESULT SingleInstance::AnswerRequest(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    const bool closing = state_ == State::Closing || ui::Application::Instance().Terminated();
    switch (msg) {
    case kRequestMessage:
        if (closing) return 0;
        if (state_ == State::Starting)
            pending_ = true;
        else
            PostMessageW(window, kRunAnswerMessage, 0, 0);
        return kTaken;
    case kRunAnswerMessage:
        if (!closing && answer_) ui::Guarded(answer_);
        return 0;
    }
    return DefWindowProcW(window, msg, wp, lp);
}

}  // namespace app
