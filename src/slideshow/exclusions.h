// The pictures the user has asked never to see again. They are kept in a file
// beside settings.ini, UTF-8 without a byte-order mark, one full path a line (CRLF),
// and left out of every walk.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "base/wide_path.h"
#include "slideshow/picture_list.h"

namespace slideshow {

// The exclusion file's full path: the executable's folder, where settings.ini lies too,
// and "excluded.txt".
std::string ExclusionFilePath();

// Paths compare in one spelling (base::PathKey): "X\\a.jpg", "x\A.JPG" and
// "\\?\X\a.jpg" are one picture, whichever of them the file or the list holds.
class ExclusionList {
public:
    explicit ExclusionList(std::string filePath) : filePath_(std::move(filePath)) {}

    // Reads the file, waiting for a program that holds it for a moment as a store
    // does. A missing file excludes nothing. A file that still cannot be read leaves
    // the list unknown (Known() false): nothing is excluded meanwhile, and the next
    // Add reads it again first, so that nothing the file holds is lost. Empty lines
    // are passed over, and a line that is not UTF-8 is kept as it reads in the code
    // page.
    void Load();
    // Whether the file has been read (or found missing).
    bool Known() const { return known_; }
    // Whether the path is excluded. Costs nothing while nothing is excluded.
    bool Contains(const std::string& path) const { return !keys_.empty() && keys_.count(base::PathKey(path)) != 0; }
    // Excludes the path and stores the file. A list still unknown is read first, and
    // the path joins what the file holds now. Throws base::FileOpenError when the
    // file still cannot be read, base::FileCreateError when it cannot be written;
    // either leaves the list and the file as they were.
    void Add(const std::string& path);
    // Excludes nothing any more: the file goes, after the same wait for a program that
    // holds it. Throws base::FileCreateError and leaves the list and the file as they
    // were when it cannot be deleted.
    void Clear();
    int Count() const { return static_cast<int>(paths_.size()); }
    bool Empty() const { return paths_.empty(); }
    // Takes every excluded path out of the list; the order of the rest stays.
    void Filter(PictureList& list) const;

private:
    // The file written whole to a copy beside it, then moved over it.
    void Store(const std::vector<std::string>& paths) const;
    std::string filePath_;
    bool known_ = false;
    std::vector<std::string> paths_;         // as they came, for the file
    std::unordered_set<std::wstring> keys_;  // base::PathKey of each, for the look-up
};

}  // namespace slideshow
