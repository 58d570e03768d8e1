/*
 * Walks a folder tree depth first, appending each file whose name IsPictureName accepts to the
 * list. Walk keeps the chain of folders being descended in path_, and a reparse-point folder whose
 * identity matches one of them is skipped, so a link back up the tree cannot loop. After each
 * folder, read or not, the application's pending messages are processed.
 */
#include "slideshow/scan_folder.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "ui/application.h"

namespace slideshow {
namespace {

// Volume serial and file index: equal for two paths that reach the same directory through a link.
struct DirectoryId {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const DirectoryId&) const = default;
};

std::optional<DirectoryId> IdOf(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A path that cannot be opened or queried has no identity and never counts as leading back.
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok) return std::nullopt;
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
    explicit Walk(PictureList& list) : list_(list) {}

    void Folder(const std::string& folder) {
        // Popped by Pop on every exit from this call, so path_ holds just the folders from the
        // start down to this one.
        path_.push_back(Ancestor{folder, std::nullopt, false});
        struct Pop {
            std::vector<Ancestor>& path;
            ~Pop() { path.pop_back(); }
        } pop{path_};

        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileExA((folder + "*.*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find != INVALID_HANDLE_VALUE) {
            struct Close {
                HANDLE h;
                ~Close() { FindClose(h); }
            } close{find};
            do {
                const char* name = entry.cFileName;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    // Skipping "." and ".." keeps the walk from recursing into the folder itself
                    // or its parent.
                    if (IsDotName(name)) continue;
                    std::string sub = folder + name + "\\";
                    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && LeadsBack(sub)) continue;
                    Folder(sub);
                } else if (IsPictureName(name)) {
                    list_.Add(folder + name);
                }
            } while (FindNextFileA(find, &entry));
        }
        ui::Application::Instance().ProcessMessages();
    }

private:
    static bool IsDotName(const char* name) {
        return (name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0');
    }

    // True when the linked folder is one of the folders being walked already.
    bool LeadsBack(const std::string& linked) {
        std::optional<DirectoryId> target = IdOf(linked);
        if (!target) return false;
        for (Ancestor& a : path_) {
            // Each ancestor is looked up at most once, at the first link met below it.
            if (!a.looked) {
                a.id = IdOf(a.folder);
                a.looked = true;
            }
            if (a.id && *a.id == *target) return true;
        }
        return false;
    }

    PictureList& list_;
    std::vector<Ancestor> path_;
};

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool IsPictureName(const std::string& name) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext;
    // The extension runs from the last dot to the end and is upper-cased in ASCII: "x.Jpg"
    // matches, while "x.jpg.txt" does not, nor does a name with no dot.
    for (size_t i = dot; i < name.size(); ++i) ext += AsciiUpper(name[i]);
    return ext == ".JPG" || ext == ".BMP" || ext == ".JPEG";
}

void ScanFolder(const std::string& folder, PictureList& list) { Walk(list).Folder(folder); }

}  // namespace slideshow
