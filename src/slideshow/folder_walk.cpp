#include "slideshow/folder_walk.h"

#include <windows.h>

#include <chrono>
#include <cwchar>
#include <optional>
#include <string_view>
#include <vector>

#include "base/handles.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "graphics/picture.h"

namespace slideshow {
namespace {

struct DirectoryId {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const DirectoryId&) const = default;
};

// The walk's rule for names (PictureFormats::IsPictureName), read from the wide name:
// only an extension the common ones are not is converted.
bool IsPictureName(const wchar_t* name, const graphics::PictureFormats& formats) {
    const wchar_t* dot = wcsrchr(name, L'.');
    if (!dot) return false;
    char extension[5] = {};
    size_t length = 0;
    for (const wchar_t* c = dot + 1; *c; ++c) {
        if (length == 4 || *c >= 0x80) return formats.IsPictureName(base::Narrow(dot));
        extension[length++] = static_cast<char>(*c >= L'A' && *c <= L'Z' ? *c - L'A' + L'a' : *c);
    }
    const std::string_view ext(extension, length);
    if (ext == "jpg" || ext == "jpeg" || ext == "bmp") return true;
    return length != 0 && formats.IsPictureName(std::string(1, '.') + extension);
}

// Replaces what path holds after its first `keep` bytes by the name in UTF-8.
void AppendUtf8(std::string& path, size_t keep, const wchar_t* name) {
    const int length = static_cast<int>(wcslen(name));
    path.resize(keep + static_cast<size_t>(length) * 3);
    const int n = WideCharToMultiByte(CP_UTF8, 0, name, length, path.data() + keep, length * 3, nullptr, nullptr);
    path.resize(keep + static_cast<size_t>(n > 0 ? n : 0));
}

std::optional<DirectoryId> IdOf(const std::string& path) {
    base::FileHandle h(CreateFileW(base::WidePath(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.Get(), &info)) return std::nullopt;
    return DirectoryId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The folders of the current descent. Their identities are only looked up when a
// link is met, so a tree without links costs no extra file opens.
struct Ancestor {
    std::string folder;
    std::optional<DirectoryId> id;
    bool looked = false;
};

class Walk {
public:
    Walk(PictureList& list, const graphics::PictureFormats& formats, const AfterFolder& afterEachFolder)
        : list_(list), formats_(formats), afterEachFolder_(afterEachFolder) {}

    void Folder(const std::string& folder) {
        path_.push_back(Ancestor{folder, std::nullopt, false});
        base::ScopeExit leave([this] { path_.pop_back(); });

        WIN32_FIND_DATAW entry;
        base::FindHandle find(FindFirstFileExW(base::WidePath(folder + "*.*").c_str(), FindExInfoBasic, &entry,
                                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (find) {
            // Each picture's path is made in one buffer that holds the folder: no
            // string is made for an entry that is not listed.
            std::string path = folder;
            do {
                const wchar_t* name = entry.cFileName;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
                    std::string sub = folder + base::Narrow(name) + "\\";
                    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && LeadsBack(sub)) continue;
                    Folder(sub);
                } else if (IsPictureName(name, formats_)) {
                    AppendUtf8(path, folder.size(), name);
                    list_.Add(path);
                }
            } while (FindNextFileW(find.Get(), &entry));
        }
        if (afterEachFolder_) afterEachFolder_();
    }

    // The folders above folder, down from start, are the descent already walked.
    void FolderBelow(const std::string& start, const std::string& folder) {
        for (size_t end = folder.find('\\', start.size() - 1); end != std::string::npos && end + 1 < folder.size();
             end = folder.find('\\', end + 1)) {
            path_.push_back(Ancestor{folder.substr(0, end + 1), std::nullopt, false});
        }
        // The entry itself, as the walk meets it: with its separator, a link's target
        // would answer.
        const DWORD attributes = GetFileAttributesW(base::WidePath(folder.substr(0, folder.size() - 1)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && LeadsBack(folder))
            return;
        Folder(folder);
    }

private:
    // True when the linked folder is one of the folders being walked already.
    bool LeadsBack(const std::string& linked) {
        std::optional<DirectoryId> target = IdOf(linked);
        if (!target) return false;
        for (Ancestor& a : path_) {
            if (!a.looked) {
                a.id = IdOf(a.folder);
                a.looked = true;
            }
            if (a.id && *a.id == *target) return true;
        }
        return false;
    }

    PictureList& list_;
    const graphics::PictureFormats& formats_;
    const AfterFolder& afterEachFolder_;
    std::vector<Ancestor> path_;
};

}  // namespace

AfterFolder AtMostEvery(std::chrono::milliseconds period, AfterFolder step) {
    if (!step) return step;
    return [period = static_cast<ULONGLONG>(period.count()), step = std::move(step), first = true,
            last = ULONGLONG{0}]() mutable {
        const ULONGLONG now = GetTickCount64();
        if (!first && now - last < period) return;
        first = false;
        last = now;
        step();
    };
}

void WalkFolder(const std::string& folder, PictureList& list, const graphics::PictureFormats& formats,
                const AfterFolder& afterEachFolder) {
    Walk(list, formats, afterEachFolder).Folder(folder);
}

void WalkFolderBelow(const std::string& start, const std::string& folder, PictureList& list,
                     const graphics::PictureFormats& formats, const AfterFolder& afterEachFolder) {
    Walk(list, formats, afterEachFolder).FolderBelow(start, folder);
}

}  // namespace slideshow
