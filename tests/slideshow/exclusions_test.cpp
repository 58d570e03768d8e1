// The exclusion file on the real file system.
#include "slideshow/exclusions.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/exception.h"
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
