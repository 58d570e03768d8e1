#include "base/wide_path.h"

#include <windows.h>

#include "base/text.h"

namespace base {
namespace {

bool StartsWith(const std::wstring& text, std::wstring_view start) {
    return text.rfind(start.data(), 0, start.size()) == 0;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The text the system returns for a path through a call that fills a buffer (the
// full path, the long name); the input when the call fails.
template <class Call>
std::wstring Filled(const std::wstring& input, Call call) {
    std::wstring out(input.size() + MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n = call(input.c_str(), out.data(), static_cast<DWORD>(out.size()));
        if (n == 0) return input;
        if (n < out.size()) {
            out.resize(n);
            return out;
        }
        out.resize(n);
    }
    return input;
}

std::wstring FullPath(const std::wstring& path) {
    return Filled(path,
                  [](const wchar_t* in, wchar_t* out, DWORD size) { return GetFullPathNameW(in, size, out, nullptr); });
}

// "C:\..." or "\\server\...", with no "/" and no "." or ".." name: GetFullPathNameW
// would give the path back as it is, separators apart.
bool AbsoluteAndPlain(const std::wstring& path) {
    const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\' &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    const bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
    if (!drive && !share) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == L'/') return false;
        if (path[i] != L'.' || (i > 0 && path[i - 1] != L'\\')) continue;
        // A name that starts with a dot: "." or ".." alone is resolved by the system.
        std::size_t end = i + 1;
        if (end < path.size() && path[end] == L'.') ++end;
        if (end == path.size() || path[end] == L'\\') return false;
    }
    return true;
}

// A name the system may have given as the 8.3 alias: Windows writes "~" and a digit
// ("PHOTO~1.JPG"), Wine "~" and three letters or digits ("ZORV~TYY"). A long name
// with a "~" costs one look-up.
bool MayHoldShortName(const std::wstring& path) { return path.find(L'~') != std::wstring::npos; }

void DropLongPathStart(std::wstring& path) {
    if (StartsWith(path, L"\\\\?\\UNC\\"))
        path.erase(2, 6);
    else if (StartsWith(path, L"\\\\?\\"))
        path.erase(0, 4);
}

void UpperCase(std::wstring& path) {
    bool ascii = true;
    for (wchar_t& c : path) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        else if (c >= 0x80)
            ascii = false;
    }
    if (ascii || path.empty()) return;
    // Without LCMAP_LINGUISTIC_CASING the mapping is the file system's, not the locale's.
    std::wstring upper(path.size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.data(), static_cast<int>(path.size()),
                                upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (n == static_cast<int>(upper.size())) path.swap(upper);
}

}  // namespace

std::wstring WidePath(std::string_view path) {
    std::wstring wide = Widen(path);
    if (wide.size() < MAX_PATH || StartsWith(wide, L"\\\\?\\")) return wide;
    // The "\\?\" form is taken literally: no "." or ".." resolved, no "/" turned
    // into "\". The full path does that first.
    const std::wstring full = FullPath(wide);
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring PathKey(std::string_view path) {
    std::wstring key = Widen(path);
    DropLongPathStart(key);
    if (!AbsoluteAndPlain(key)) key = FullPath(key);
    // Runs of separators as one; a share's leading pair stays.
    std::size_t write = 0;
    for (std::size_t read = 0; read < key.size(); ++read) {
        const bool separator = IsSeparator(key[read]);
        if (separator && write > 1 && key[write - 1] == L'\\') continue;
        key[write++] = separator ? L'\\' : key[read];
    }
    key.resize(write);
    const bool driveRoot = key.size() == 3 && key[1] == L':';
    if (key.size() > 1 && key.back() == L'\\' && !driveRoot) key.pop_back();
    // Only within the classic length: Wine's lookup overruns its own buffer beyond it.
    if (key.size() < MAX_PATH && MayHoldShortName(key)) {
        std::wstring longName =
            Filled(key, [](const wchar_t* in, wchar_t* out, DWORD size) { return GetLongPathNameW(in, out, size); });
        key.swap(longName);
    }
    UpperCase(key);
    return key;
}

bool SamePath(std::string_view a, std::string_view b) { return a == b || PathKey(a) == PathKey(b); }

namespace {

// The path's attributes; INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD AttributesOf(std::string_view path) { return GetFileAttributesW(WidePath(path).c_str()); }

}  // namespace

bool FileThere(std::string_view path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderThere(std::string_view path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace base
