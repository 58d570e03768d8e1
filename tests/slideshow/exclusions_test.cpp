// The exclusion file on the real file system.
#include "slideshow/exclusions.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/exception.h"
#include "base/handles.h"
#include "base/wide_path.h"
#include "settings/ini_file.h"
#include "support/test_support.h"

namespace {

using slideshow::ExclusionList;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

std::string FileText(const std::string& path) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class ExclusionsTest : public testing::Test {
protected:
    TempDir dir_;
    std::string path_ = dir_.Path() + "\\excluded.txt";
};

TEST_F(ExclusionsTest, TheFileSitsBesideTheSettingsFile) {
    const std::string ini = settings::SettingsFilePath();
    EXPECT_EQ(slideshow::ExclusionFilePath(), ini.substr(0, ini.rfind('\\')) + "\\excluded.txt");
}

// A program that reads the file for a moment (a virus scanner, an indexer, a sync
// tool) delays the store; it does not fail it.
TEST_F(ExclusionsTest, AStoreWaitsForAProgramThatHoldsTheFileForAMoment) {
    dir_.AddFile("excluded.txt", "C:\\a\\1.jpg\r\n");
    ExclusionList list(path_);
    list.Load();
    {
        const testing_support::HeldForAMoment held(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 100);
        ASSERT_TRUE(held.Holding());
        EXPECT_NO_THROW(list.Add("C:\\a\\2.jpg"));
    }
    EXPECT_EQ(FileText(path_), "C:\\a\\1.jpg\r\nC:\\a\\2.jpg\r\n");
    EXPECT_EQ(GetFileAttributesA((path_ + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ExclusionsTest, LinesAsTheyMayBeWritten) {
    struct Case {
        const char* name;
        std::string text;
        int count;
        std::vector<std::string> contained;  // UTF-8, as the program's paths are
    } cases[] = {
        {"none", "", 0, {}},
        {"CRLF", "C:\\a\\1.jpg\r\nC:\\a\\2.bmp\r\n", 2, {"C:\\a\\1.jpg", "c:\\A\\2.BMP"}},
        {"LF, no last break", "C:\\a\\1.jpg\nC:\\a\\2.bmp", 2, {"C:\\a\\1.jpg", "C:\\a\\2.bmp"}},
        {"byte-order mark and empty lines", "\xEF\xBB\xBF\r\nC:\\a\\1.jpg\r\n\r\n", 1, {"C:\\a\\1.jpg"}},
        {"UTF-8 Cyrillic",
         "C:\\\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\\\xD1\x8F.jpg\r\n",
         1,
         {"C:\\Фото\\я.jpg", "C:\\ФОТО\\Я.JPG"}},
        {"a line in the code page", "C:\\\xD4\xEE\xF2\xEE\\1.jpg\r\n", 1, {"C:\\Фото\\1.jpg"}},
        {"twice", "C:\\a\\1.jpg\r\nc:\\A\\1.JPG\r\n", 1, {"C:\\a\\1.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.AddFile("excluded.txt", c.text);
        ExclusionList list(path_);
        list.Load();
        EXPECT_EQ(list.Count(), c.count);
        for (const std::string& p : c.contained) EXPECT_TRUE(list.Contains(p)) << p;
        EXPECT_FALSE(list.Contains("C:\\a\\3.jpg"));
    }
}

TEST_F(ExclusionsTest, AddStoresUtf8LinesAndClearRemovesTheFile) {
    ExclusionList list(path_);
    list.Load();  // no file: nothing excluded
    EXPECT_TRUE(list.Empty());
    list.Add("C:\\Фото\\я.jpg");
    list.Add("C:\\b.bmp");
    list.Add("c:\\B.BMP");  // already there
    EXPECT_EQ(FileText(path_), "C:\\\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\\\xD1\x8F.jpg\r\nC:\\b.bmp\r\n");
    ExclusionList again(path_);
    again.Load();
    EXPECT_EQ(again.Count(), 2);
    EXPECT_TRUE(again.Contains("C:\\Фото\\я.jpg"));

    slideshow::PictureList pictures;
    for (const char* p : {"C:\\a.jpg", "C:\\b.bmp", "C:\\Фото\\я.jpg", "C:\\c.jpg"}) pictures.Add(p);
    again.Filter(pictures);
    ASSERT_EQ(pictures.Count(), 2);
    EXPECT_EQ(pictures[0], "C:\\a.jpg");
    EXPECT_EQ(pictures[1], "C:\\c.jpg");

    again.Clear();
    EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(again.Empty());
    EXPECT_FALSE(again.Contains("C:\\b.bmp"));
}

// A folder where the file would go: the add fails, the list and the disk stay.
TEST_F(ExclusionsTest, AFileThatCannotBeWrittenChangesNothing) {
    dir_.AddDir("excluded.txt");
    ExclusionList list(path_);
    list.Load();
    EXPECT_THROW(list.Add("C:\\a.jpg"), base::FileCreateError);
    EXPECT_FALSE(list.Contains("C:\\a.jpg"));
    EXPECT_EQ(GetFileAttributesA((path_ + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(path_.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace

namespace {

// The file opened without sharing, as another program may hold it, until Release.
class Held {
public:
    explicit Held(const std::string& path)
        : file_(CreateFileW(base::WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    bool Holding() const { return static_cast<bool>(file_); }
    void Release() { file_.Reset(); }

private:
    base::FileHandle file_;
};

// Held longer than the wait at the start: the list is unknown, not empty. The next
// exclusion while it is still held changes nothing and says so; once it is free, the
// exclusion joins what the file holds. Nothing the file held is lost either way.
TEST_F(ExclusionsTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    const std::string before = "C:\\a\\1.jpg\r\nC:\\a\\2.jpg\r\n";
    dir_.AddFile("excluded.txt", before);
    ExclusionList list(path_);
    Held held(path_);
    ASSERT_TRUE(held.Holding());
    list.Load();
    EXPECT_FALSE(list.Known());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Contains("C:\\a\\1.jpg"));
    EXPECT_THROW(list.Add("C:\\a\\3.jpg"), base::FileOpenError);
    EXPECT_FALSE(list.Contains("C:\\a\\3.jpg"));
    held.Release();
    EXPECT_EQ(FileText(path_), before);

    list.Add("C:\\a\\3.jpg");
    EXPECT_TRUE(list.Known());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Contains("C:\\a\\1.jpg"));
    EXPECT_EQ(FileText(path_), before + "C:\\a\\3.jpg\r\n");
}

// Held for a moment at the start: the read waits as the stores do.
TEST_F(ExclusionsTest, TheReadWaitsForAProgramThatHoldsTheFileForAMoment) {
    dir_.AddFile("excluded.txt", "C:\\a\\1.jpg\r\nC:\\a\\2.jpg\r\n");
    ExclusionList list(path_);
    {
        const testing_support::HeldForAMoment held(path_, GENERIC_READ, 0, 150);
        ASSERT_TRUE(held.Holding());
        list.Load();
    }
    EXPECT_TRUE(list.Known());
    EXPECT_EQ(list.Count(), 2);
    // A missing file is known to exclude nothing.
    ExclusionList none(dir_.Path() + "\\missing\\excluded.txt");
    none.Load();
    EXPECT_TRUE(none.Known());
    EXPECT_TRUE(none.Empty());
}

// The walk of a folder stored with a final "\" lists "X\\a.jpg", the walk of the
// folder chooser's answer "X\a.jpg": either spelling, in the file or in the list,
// excludes the picture, in any case, and a second spelling is no second line.
TEST_F(ExclusionsTest, EverySpellingOfAPathIsThePicture) {
    dir_.AddFile("excluded.txt", "C:\\Фото\\a.jpg\r\nC:\\Фото\\\\b.jpg\r\n\\\\?\\C:\\Фото\\c.jpg\r\n");
    ExclusionList list(path_);
    list.Load();
    ASSERT_EQ(list.Count(), 3);
    for (const char* listed : {"C:\\Фото\\\\a.jpg", "C:\\Фото\\a.jpg", "c:\\фото\\A.JPG", "C:\\Фото\\b.jpg",
                               "C:\\Фото\\\\b.jpg", "C:\\Фото\\c.jpg", "C:\\Фото\\\\c.jpg"})
        EXPECT_TRUE(list.Contains(listed)) << listed;
    EXPECT_FALSE(list.Contains("C:\\Фото\\d.jpg"));
    EXPECT_FALSE(list.Contains("C:\\Фото2\\a.jpg"));

    list.Add("C:\\Фото\\\\A.jpg");  // there already
    EXPECT_EQ(list.Count(), 3);
    list.Add("C:\\Фото\\\\d.jpg");  // written as it came
    EXPECT_EQ(
        FileText(path_),
        "C:\\\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\\a.jpg\r\nC:\\\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\\\\b.jpg\r\n"
        "\\\\?\\C:\\\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\\c.jpg\r\nC:\\\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\\\\d.jpg\r\n");

    slideshow::PictureList pictures;
    for (const char* p : {"C:\\Фото\\\\a.jpg", "C:\\Фото\\\\b.jpg", "C:\\Фото\\\\e.jpg", "C:\\Фото\\\\D.JPG"})
        pictures.Add(p);
    list.Filter(pictures);
    ASSERT_EQ(pictures.Count(), 1);
    EXPECT_EQ(pictures[0], "C:\\Фото\\\\e.jpg");
}

// "Вернуть все" waits for a holder as the stores do; a file still held stays, with
// the list, and the failure is the store's.
TEST_F(ExclusionsTest, ClearWaitsForAHolderAndAFailureChangesNothing) {
    dir_.AddFile("excluded.txt", "C:\\a\\1.jpg\r\n");
    ExclusionList list(path_);
    list.Load();
    {
        const testing_support::HeldForAMoment held(path_, GENERIC_READ, FILE_SHARE_READ, 150);
        ASSERT_TRUE(held.Holding());
        EXPECT_NO_THROW(list.Clear());
    }
    EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_NO_THROW(list.Clear());  // nothing to delete: nothing fails

    dir_.AddFile("excluded.txt", "C:\\a\\1.jpg\r\n");
    list.Load();
    Held held(path_);
    ASSERT_TRUE(held.Holding());
    EXPECT_THROW(list.Clear(), base::FileCreateError);
    held.Release();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Contains("C:\\a\\1.jpg"));
    EXPECT_EQ(FileText(path_), "C:\\a\\1.jpg\r\n");
}

// An exclusion file past the classic limit is read, written and deleted.
TEST_F(ExclusionsTest, AFilePastTheClassicLimit) {
    const std::string folder = dir_.AddDir(std::string(150, 'a') + "\\" + std::string(150, 'b'));
    const std::string path = folder + "\\excluded.txt";
    ASSERT_GT(path.size(), 300u);
    dir_.AddFile(path.substr(dir_.Path().size() + 1), "C:\\a\\1.jpg\r\n");
    ExclusionList list(path);
    list.Load();
    EXPECT_TRUE(list.Known());
    EXPECT_EQ(list.Count(), 1);
    list.Add("C:\\a\\2.jpg");
    EXPECT_EQ(FileText(path), "C:\\a\\1.jpg\r\nC:\\a\\2.jpg\r\n");
    list.Clear();
    EXPECT_EQ(GetFileAttributesW(base::WidePath(path).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
