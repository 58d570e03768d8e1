// Paths on the real file system: the long form every file call takes, and the one
// spelling paths are compared in.
#include "base/wide_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/text.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// The current directory for the life of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& path) {
        wchar_t old[MAX_PATH];
        const DWORD n = GetCurrentDirectoryW(MAX_PATH, old);
        old_.assign(old, n < MAX_PATH ? n : 0);
        SetCurrentDirectoryW(base::Widen(path).c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryW(old_.c_str()); }

private:
    std::wstring old_;
};

std::string ShortName(const std::string& path) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetShortPathNameW(base::Widen(path).c_str(), buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? base::Narrow(std::wstring_view(buffer, n)) : std::string();
}

std::string Lower(const std::string& text) {
    std::wstring wide = base::Widen(text);
    CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return base::Narrow(wide);
}

// Every spelling a path reaches the program in names the one file: the walk's after a
// stored folder ending in "\" ("X\\a.jpg"), the folder chooser's ("X\a.jpg"), a line
// written by hand in another case, the long form, a relative one, an 8.3 alias.
TEST(PathKey, EverySpellingOfOneFileIsOneKey) {
    TempDir dir;
    const std::string file = dir.AddFile("Фото альбом\\Ёлка на площади.jpg", "x");
    const std::string root = dir.Path();
    const std::string key = base::Narrow(base::PathKey(file));
    const std::string shortName = ShortName(file);
    struct Case {
        const char* name;
        std::string spelling;
    };
    const std::vector<Case> cases = {
        {"as the walk of a chosen folder lists it", file},
        {"the stored folder's separator doubled", root + "\\Фото альбом\\\\Ёлка на площади.jpg"},
        {"runs of separators inside", root + "\\\\\\Фото альбом\\\\\\Ёлка на площади.jpg"},
        {"lower case, Cyrillic too", Lower(file)},
        {"the long form", "\\\\?\\" + file},
        {"the long form of the doubled spelling", "\\\\?\\" + root + "\\Фото альбом\\\\Ёлка на площади.jpg"},
        {"forward slashes", root + "/Фото альбом/Ёлка на площади.jpg"},
        {"dot and dot-dot", root + "\\Фото альбом\\.\\..\\Фото альбом\\Ёлка на площади.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base::Narrow(base::PathKey(c.spelling)), key) << c.spelling;
        EXPECT_TRUE(base::SamePath(c.spelling, file));
    }
    // The system's 8.3 alias of the file, where it has one (Windows on the system
    // drive; Wine makes one up for a name that does not fit 8.3).
    if (shortName.empty() || shortName == file)
        std::cout << "[  NOTE    ] no 8.3 alias here\n";
    else
        EXPECT_EQ(base::Narrow(base::PathKey(shortName)), key) << shortName;
    {
        const CurrentDirectory here(root);
        EXPECT_EQ(base::Narrow(base::PathKey("Фото альбом\\Ёлка на площади.jpg")), key) << "relative";
        EXPECT_EQ(base::Narrow(base::PathKey(".\\Фото альбом\\\\ёлка на площади.JPG")), key) << "relative, dotted";
    }
    // Not the same file.
    for (const std::string& other : {root + "\\Фото альбом\\Елка на площади.jpg", file + "x", file.substr(1),
                                     root + "\\Фото альбом\\Ёлка на площади.jpg\\x"})
        EXPECT_FALSE(base::SamePath(other, file)) << other;
}

TEST(PathKey, FoldersSharesAndTheFileSystemsCase) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"C:\\Фото\\", "c:\\фото", true},
        {"C:\\Фото\\\\", "C:\\Фото", true},
        {"C:\\", "c:\\", true},
        {"\\\\?\\UNC\\server\\share\\a.jpg", "\\\\SERVER\\share\\\\A.JPG", true},
        {"\\\\server\\share\\a.jpg", "\\\\server\\share2\\a.jpg", false},
        {"C:\\Фото\\a.jpg", "C:\\Фото\\b.jpg", false},
        // The file system's table, not a language's: "ß" has no upper case of its own.
        {"C:\\Straße\\a.jpg", "C:\\STRASSE\\A.JPG", false},
        {"C:\\straße\\ΑΒΓ\\a.jpg", "C:\\STRAßE\\αβγ\\A.jpg", true},
    };
    for (const Case& c : cases) EXPECT_EQ(base::SamePath(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(base::Narrow(base::PathKey("C:\\Фото\\\\")), "C:\\ФОТО");
    EXPECT_EQ(base::Narrow(base::PathKey("\\\\?\\UNC\\server\\share\\\\a")), "\\\\SERVER\\SHARE\\A");
}

// A path past the classic limit reaches the file functions in its long form; a
// short one as it stands.
TEST(WidePath, LongPathsOpen) {
    TempDir dir;
    std::string relative = std::string(120, 'a') + "\\" + std::string(120, 'b') + "\\" + std::string(40, 'c') + ".jpg";
    const std::string file = dir.AddFile(relative, "x");
    ASSERT_GE(file.size(), 300u);
    const std::wstring wide = base::WidePath(file);
    EXPECT_EQ(wide.rfind(L"\\\\?\\", 0), 0u);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    base::FileHandle opened(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(opened);
    // The spellings the key takes reach the same file through it.
    const std::string doubled = dir.Path() + "\\\\" + relative;
    EXPECT_NE(GetFileAttributesW(base::WidePath(doubled).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(base::SamePath(doubled, file));
    EXPECT_EQ(base::WidePath("C:\\a.jpg"), L"C:\\a.jpg");
}

}  // namespace
