#include "app/single_instance.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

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
// How many names a settings file's lock is looked for under: taken by another
// account, the first is passed over for the next.
constexpr int kLockNames = 4;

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

using base::LocalMemory;

std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!sid || !IsValidSid(sid) || !ConvertSidToStringSidW(sid, &text)) return {};
    LocalMemory owner(text);
    return text;
}

// The level a mandatory label SID names: its last sub-authority.
DWORD LabelLevel(PSID label) {
    if (!label || !IsValidSid(label) || *GetSidSubAuthorityCount(label) == 0) return SECURITY_MANDATORY_UNTRUSTED_RID;
    return *GetSidSubAuthority(label, *GetSidSubAuthorityCount(label) - 1u);
}

// One piece of a token's information, in a buffer of the size the token asks for.
std::vector<std::uint8_t> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    DWORD size = 0;
    GetTokenInformation(token, what, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<std::uint8_t> buffer(size);
    if (!GetTokenInformation(token, what, buffer.data(), size, &size)) return {};
    return buffer;
}

std::optional<Identity> TokenIdentity(HANDLE token) {
    const std::vector<std::uint8_t> user = TokenInformation(token, TokenUser);
    if (user.empty()) return std::nullopt;
    Identity identity;
    identity.user = SidText(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    if (identity.user.empty()) return std::nullopt;
    // A system without integrity levels runs everything at the level of an
    // unlabelled object.
    const std::vector<std::uint8_t> label = TokenInformation(token, TokenIntegrityLevel);
    identity.integrity = label.empty()
                             ? SECURITY_MANDATORY_MEDIUM_RID
                             : LabelLevel(reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid);
    return identity;
}

// This process's user and level, read once: they do not change while it runs.
const std::optional<Identity>& OwnIdentity() {
    static const std::optional<Identity> own = [] {
        base::KernelObject token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return std::optional<Identity>();
        return TokenIdentity(token.Get());
    }();
    return own;
}

// Who made a named object and at what level: its owner and its mandatory label (an
// object without one counts as medium, as the system treats it). Needs READ_CONTROL.
std::optional<Identity> ObjectIdentity(HANDLE object) {
    PSID owner = nullptr;
    PACL labels = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION, &owner,
                        nullptr, nullptr, &labels, &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    LocalMemory freed(descriptor);
    Identity identity;
    identity.user = SidText(owner);
    if (identity.user.empty()) return std::nullopt;
    identity.integrity = SECURITY_MANDATORY_MEDIUM_RID;
    for (DWORD i = 0; labels && i < labels->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(labels, i, &ace)) continue;
        if (static_cast<ACE_HEADER*>(ace)->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE) continue;
        identity.integrity = LabelLevel(&static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace)->SidStart);
        break;
    }
    return identity;
}

// Access to the lock for this user alone, and the user as its owner (not the
// token's default owner, which for an elevated administrator is the Administrators
// group), so that a later start can tell the lock it finds for its own.
LocalMemory OwnLockDescriptor(const std::wstring& user) {
    const std::wstring text = L"O:" + user + L"D:P(A;;GA;;;" + user + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return LocalMemory();
    return LocalMemory(descriptor);
}

}  // namespace

bool Trusted(const Identity& other, const Identity& own) {
    return !own.user.empty() && other.user == own.user &&
           other.integrity >= std::min<DWORD>(own.integrity, SECURITY_MANDATORY_MEDIUM_RID);
}

std::optional<Identity> ProcessIdentity(DWORD processId) {
    base::KernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return std::nullopt;
    base::KernelObject token;
    if (!OpenProcessToken(process.Get(), TOKEN_QUERY, token.Receive())) return std::nullopt;
    return TokenIdentity(token.Get());
}

bool WindowOfThisUser(HWND window) {
    DWORD processId = 0;
    if (!window || !GetWindowThreadProcessId(window, &processId) || processId == 0) return false;
    const std::optional<Identity> other = ProcessIdentity(processId);
    return other && OwnIdentity() && Trusted(*other, *OwnIdentity());
}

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

std::wstring LockName(const std::wstring& key, int alternative) {
    // Local\: one program per settings file and user in each log-on session.
    const std::optional<Identity>& own = OwnIdentity();
    std::wstring name = L"Local\\Zorvane-" + (own ? own->user : std::wstring(L"S-?")) + L"-" + key;
    if (alternative > 0) name += L"-" + std::to_wstring(alternative);
    return name;
}

std::string RunningCopyDoesNotAnswer(const std::string& settingsPath) {
    return "Zorvane с файлом настроек " + settingsPath +
           " уже запущена, но не отвечает. Подождите немного и запустите её снова или закройте её в диспетчере "
           "задач";
}

SingleInstance::SingleInstance(const std::string& settingsPath) {
    const std::wstring key = SettingsFileKey(settingsPath);
    const std::optional<Identity>& own = OwnIdentity();
    LocalMemory descriptor = own ? OwnLockDescriptor(own->user) : LocalMemory();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
    // The first name that is free or holds a lock of this user's: one taken by
    // another account or at a lower level (its owner or label not ours) is passed
    // over, and every copy of the program passes over the same ones.
    for (int alternative = 0; alternative < kLockNames && own && descriptor; ++alternative) {
        const std::wstring name = LockName(key, alternative);
        base::KernelObject lock(CreateMutexExW(&attributes, name.c_str(), CREATE_MUTEX_INITIAL_OWNER,
                                               SYNCHRONIZE | READ_CONTROL | MUTEX_MODIFY_STATE));
        const DWORD error = GetLastError();
        if (lock && error != ERROR_ALREADY_EXISTS) {
            lock_ = std::move(lock);
            owned_ = true;
            CreateRequestWindow(key);
            return;
        }
        // A copy at a higher level (started as administrator) keeps a lower one from
        // changing its lock, not from waiting on it or reading whose it is.
        if (!lock && error == ERROR_ACCESS_DENIED)
            lock.Reset(OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, name.c_str()));
        if (!lock) continue;
        const std::optional<Identity> holder = ObjectIdentity(lock.Get());
        if (!holder || !Trusted(*holder, *own)) continue;
        lock_ = std::move(lock);
        const Offer offer = OfferRequest(key);
        first_ = offer == Offer::Owned;
        answered_ = offer == Offer::Taken;
        if (first_) CreateRequestWindow(key);
        return;
    }
    // No lock of its own to be had: this start runs, as the first.
    CreateRequestWindow(key);
}

// Offers the request until it is taken, the lock comes free or the time is up. Only
// a window of a program of this user is offered it: another account's window of the
// same name (or one this start cannot tell whose it is) could take the request and
// drop it.
SingleInstance::Offer SingleInstance::OfferRequest(const std::wstring& key) {
    const DWORD start = GetTickCount();
    for (;;) {
        // The other program ended (its lock abandoned counts too: it died).
        const DWORD waited = WaitForSingleObject(lock_.Get(), 0);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            owned_ = true;
            return Offer::Owned;
        }
        // Its window comes a moment after its lock: until then, and while it refuses,
        // the offer is made again.
        for (HWND other = FindWindowExW(HWND_MESSAGE, nullptr, kRequestClass, key.c_str()); other;
             other = FindWindowExW(HWND_MESSAGE, other, kRequestClass, key.c_str())) {
            if (!WindowOfThisUser(other)) continue;
            DWORD otherProcess = 0;
            GetWindowThreadProcessId(other, &otherProcess);
            // The user started this copy: the one that answers may come to the front.
            AllowSetForegroundWindow(otherProcess);
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(other, kRequestMessage, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kOfferTimeoutMs,
                                    &answer) &&
                answer == static_cast<DWORD_PTR>(kTaken))
                return Offer::Taken;
        }
        if (GetTickCount() - start > kGiveUpMs) return Offer::Unanswered;
        const DWORD paused = WaitForSingleObject(lock_.Get(), kRetryMs);
        if (paused == WAIT_OBJECT_0 || paused == WAIT_ABANDONED) {
            owned_ = true;
            return Offer::Owned;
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
    requestWindow_.Reset(
        CreateWindowExW(0, kRequestClass, key.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr));
    if (!requestWindow_) return;
    SetWindowLongPtrW(requestWindow_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A copy started as administrator still hears a start of the same user at the
    // usual level; the request does no more than bring the program forward.
    ChangeWindowMessageFilterEx(requestWindow_.Get(), kRequestMessage, MSGFLT_ALLOW, nullptr);
}

SingleInstance::~SingleInstance() {
    requestWindow_.Reset();
    // A lock only waited on (one a copy at a higher level made) cannot be released:
    // the end of this thread leaves it abandoned, which frees it as well.
    if (owned_) ReleaseMutex(lock_.Get());
}

void SingleInstance::Serve(std::function<void()> answer) {
    if (state_ == State::Closing) return;
    state_ = State::Serving;
    answer_ = std::move(answer);
    if (pending_ && requestWindow_) PostMessageW(requestWindow_.Get(), kRunAnswerMessage, 0, 0);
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
