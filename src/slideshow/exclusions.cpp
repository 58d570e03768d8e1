/*
 * Keeps the excluded picture paths in a UTF-8 text file beside the executable and takes them out
 * of picture lists. Load reads the whole file through ReadWhole, drops a UTF-8 byte-order mark and
 * splits it into lines. Each distinct path goes into paths_ in file order, and its PathKey goes
 * into keys_ for look-ups. Add reloads first while the list is unknown, then writes the longer
 * list through Store, which writes a temporary copy, flushes it and moves it over the file. Clear
 * deletes the file and empties both containers.
 */
#include "slideshow/exclusions.h"

#include <windows.h>

#include "base/busy_file.h"
#include "base/exception.h"
#include "base/handles.h"
#include "base/replace_file.h"
#include "base/system_paths.h"
#include "base/text.h"
#include "base/wide_path.h"

namespace slideshow {
namespace {

constexpr const char* kExclusionFileName = "excluded.txt";

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call only measures the UTF-8 length n, and the second fills a string of exactly
    // that size; an empty text returns early, since a zero-length conversion counts as a failure.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// A line that is not UTF-8 (a file edited in another code page) is read in the
// system's 8-bit code page; the program's texts are UTF-8.
std::string FromUtf8(const std::string& line) {
    const int size = static_cast<int>(line.size());
    // With MB_ERR_INVALID_CHARS the measuring call returns 0 on any invalid byte sequence, so a
    // positive count means the line is already UTF-8 and is returned unchanged.
    if (line.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), size, nullptr, 0) > 0)
        return line;
    const int n = MultiByteToWideChar(CP_ACP, 0, line.data(), size, nullptr, 0);
    // When the code-page conversion fails too, the raw bytes are kept.
    if (n <= 0) return line;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, line.data(), size, wide.data(), n);
    return base::Narrow(wide);
}

// The file is small, but it is the user's: a file larger than this is not read.
constexpr LONGLONG kMaxFileBytes = 64LL * 1024 * 1024;

enum class FileRead { Read, Missing, Failed };

// The file's bytes, after the stores' wait for a program that holds it for a moment.
// A folder in the file's place holds no exclusions: it reads as missing.
FileRead ReadWhole(const std::string& path, std::string& bytes) {
    const std::wstring wide = base::WidePath(path);
    base::FileHandle file;
    const bool opened = base::RetryWhileFileBusy([&] {
        file.Reset(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return true;
        // The open's error is saved and restored around GetFileAttributesW, so the retry and the
        // caller see why the open failed, not the attribute query's result.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        SetLastError(error);
        // A folder refuses the open as a holder would; it is not waited for.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    });
    // Opened without a handle means the lambda stopped on a folder.
    if (opened && !file) return FileRead::Missing;
    if (!opened) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileRead::Missing : FileRead::Failed;
    }
    LARGE_INTEGER size{};
    // A size above 64 MiB (67,108,864 bytes) fails rather than being read.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxFileBytes) return FileRead::Failed;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        return FileRead::Failed;
    // Keeps only the bytes actually read, should the file have shrunk since its size was taken.
    bytes.resize(read);
    return FileRead::Read;
}

}  // namespace

std::string ExclusionFilePath() { return base::ExecutableFolder() + kExclusionFileName; }

void ExclusionList::Load() {
    std::string bytes;
    const FileRead result = ReadWhole(filePath_, bytes);
    paths_.clear();
    keys_.clear();
    // A missing file counts as known with an empty list; only a failed read leaves the list
    // unknown, and both containers are cleared either way.
    known_ = result != FileRead::Failed;
    if (result != FileRead::Read) return;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Accepts CRLF and bare LF line ends alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.empty()) continue;
        std::string path = FromUtf8(line);
        // A path whose key is already present (say, another case) is skipped, and the first
        // spelling stays.
        if (keys_.insert(base::PathKey(path)).second) paths_.push_back(path);
    }
}

void ExclusionList::Add(const std::string& path) {
    if (!known_) {
        Load();
        if (!known_) throw base::FileOpenError(filePath_);
    }
    if (Contains(path)) return;
    // Extends a copy, so paths_ and keys_ change only after Store succeeds.
    std::vector<std::string> paths = paths_;
    paths.push_back(path);
    Store(paths);
    paths_ = std::move(paths);
    keys_.insert(base::PathKey(path));
}

void ExclusionList::Clear() {
    const std::wstring wide = base::WidePath(filePath_);
    if (!base::RetryWhileFileBusy([&] { return DeleteFileW(wide.c_str()) != 0; })) {
        const DWORD error = GetLastError();
        // A file or folder already missing counts as cleared.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) throw base::FileCreateError(filePath_);
    }
    known_ = true;
    paths_.clear();
    keys_.clear();
}

void ExclusionList::Filter(PictureList& list) const {
    if (Empty()) return;
    list.RemoveIf([this](const std::string& path) { return Contains(path); });
}

void ExclusionList::Store(const std::vector<std::string>& paths) const {
    std::string text;
    for (const std::string& p : paths) text += ToUtf8(base::Widen(p)) + "\r\n";
    const std::wstring target = base::WidePath(filePath_);
    const std::wstring copy = base::WidePath(filePath_ + ".tmp");
    {
        base::FileHandle file(
            CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) throw base::FileCreateError(filePath_);
        DWORD written = 0;
        bool ok = WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size() && FlushFileBuffers(file.Get());
        if (!ok) {
            // The handle is closed first so the delete is not refused by this process's own open
            // handle.
            file.Reset();
            DeleteFileW(copy.c_str());
            throw base::FileCreateError(filePath_);
        }
    }
    // On failure the copy is removed and the old file stays as it was.
    if (!base::ReplaceKeepingIdentity(target, copy)) {
        DeleteFileW(copy.c_str());
        throw base::FileCreateError(filePath_);
    }
}

}  // namespace slideshow
