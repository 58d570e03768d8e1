// The pictures the user has asked never to see again. They are kept in a file
// beside settings.ini, UTF-8 without a byte-order mark, one full path a line (CRLF),
// and left out of every walk.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "slideshow/picture_list.h"

namespace slideshow {

// The exclusion file's full path: the executable's folder, where settings.ini lies too,
// and "excluded.txt".
std::string ExclusionFilePath();

class ExclusionList {
public:
    explicit ExclusionList(std::string filePath) : filePath_(std::move(filePath)) {}

    // Reads the file; a missing or unreadable file excludes nothing. Empty lines are
    // passed over, and a line that is not UTF-8 is kept as it reads in the code page.
    void Load();
    // Whether the path is excluded; file names compare without regard to case.
    bool Contains(const std::string& path) const;
    // Excludes the path and stores the file. Throws base::FileCreateError and leaves
    // the list and the file as they were when the file cannot be written.
    void Add(const std::string& path);
    // Excludes nothing any more: the file goes.
    void Clear();
    int Count() const { return static_cast<int>(paths_.size()); }
    bool Empty() const { return paths_.empty(); }
    // Takes every excluded path out of the list; the order of the rest stays.
    void Filter(PictureList& list) const;

private:
    // The file written whole to a copy beside it, then moved over it.
    void Store(const std::vector<std::string>& paths) const;
    std::string filePath_;
    std::vector<std::string> paths_;  // as they came, for the file
    std::set<std::wstring> keys_;     // upper case, for the look-up
};

}  // namespace slideshow
