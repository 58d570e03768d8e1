/*
 * Tests settings::IniFile and settings::SettingsUpdate against a real settings.ini in a temporary
 * folder, comparing the exact bytes on disk after each access. Reads must leave the file untouched
 * and must see the disk as it currently is. Writes replace a value in place, add new keys at the
 * end of their section and add new sections at the end of the file, matching names without regard
 * to case. Numbers and flags go through the settings conversion rules, whose messages are compared
 * word for word. A parameterized suite builds obstacles that refuse every write, checks that each
 * write path throws ProfileWriteError and leaves the folder as it was, then removes the obstacle
 * and writes again.
 */
#include "base/handles.h"
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "settings/conversion.h"
#include "settings/settings_update.h"
#include "support/test_support.h"

namespace {

using settings::ConversionError;
using settings::IniFile;
using settings::ProfileWriteError;
using testing_support::HeldForWritingElsewhere;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Any entry counts, file or folder, since only the failure to get attributes is tested; used to
// prove that a read created nothing.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A settings.ini in a fresh temporary folder, read and written as raw bytes.
class SettingsFileTest : public ::testing::Test {
protected:
    // The bytes go into the string unchanged, so the Windows-1251 bytes and CR LF pairs compare
    // exactly against the literals below.
    std::string FileText() const {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path_);
        return std::string(bytes.begin(), bytes.end());
    }
    // Replaces the whole file, so each case starts from exactly the given text.
    void SetFileText(const std::string& text) const {
        WriteFileBytes(path_, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    TempDir dir_;
    // Members initialize in declaration order, so dir_ must stay above this line or Path() would
    // be called on an unconstructed TempDir.
    const std::string path_ = dir_.Path() + "\\settings.ini";
};

// The layout the program itself writes, with a comment line kept from a hand edit.
// Cyrillic names and values are spelled in escapes so that the bytes are Windows-1251
// whatever the source encoding.
const std::string kStoredFile =
    "; kept as written\r\n"
    "[\xCF\xF3\xF2\xFC]\r\n"                                       // [Путь]
    "\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n"  // путь=C:\Картинки\ .
    "[WindowPosition]\r\n"
    "Left=800\r\n"
    "Top=160\r\n"
    "[Image]\r\n"
    "Proportional=1\r\n"
    "Interval=4\r\n"
    "strech=0\r\n";

// A missing file, a missing section, a missing key, a key found only under another section and an
// empty value all read the same way. ReadString gives "" and ReadInteger throws with a message
// built from that empty text, so a caller cannot tell these cases apart.
TEST_F(SettingsFileTest, MissingFileSectionOrKeyReadsEmptyAndFailsAsANumber) {
    const struct {
        const char* what;
        std::optional<std::string> file;
        const char* section;
        const char* key;
    } cases[] = {
        {"no file", std::nullopt, "Image", "Interval"},
        {"empty file", std::string(), "Image", "Interval"},
        {"no section", kStoredFile, "WindowSize", "Width"},
        {"no key", kStoredFile, "Image", "Center"},
        {"key of another section", kStoredFile, "Image", "Left"},
        {"empty value", std::string("[Image]\r\nInterval=\r\n"), "Image", "Interval"},
    };
    // Each case deletes the file first so that "no file" really starts without one; the delete
    // fails quietly when there is nothing to remove.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(path_.c_str());
        if (c.file) SetFileText(*c.file);
        {
            // The access lives in its own block so that its destructor has run before the file is
            // inspected below.
            IniFile ini(path_);
            EXPECT_EQ(ini.ReadString(c.section, c.key), "");
            // A try block is used instead of EXPECT_THROW so that the message text can be compared
            // as well as the type.
            try {
                int value = ini.ReadInteger(c.section, c.key);
                ADD_FAILURE() << "read the number " << value;
            } catch (const ConversionError& e) {
                EXPECT_EQ(e.Message(), "'' is not a valid integer value");
            }
        }
        // Reading never creates or touches the file, not even through the final flush.
        if (c.file)
            EXPECT_EQ(FileText(), *c.file);
        else
            EXPECT_FALSE(Exists(path_));
    }
}

// Each case restores kStoredFile, writes one value through a fresh access, closes it and compares
// the whole file. For example, writing IMAGE/interval=12 finds [Image] and Interval, and only the
// 4 on that line becomes 12; the stored spelling of both names stays.
TEST_F(SettingsFileTest, WritesReplaceInPlaceOrAppendAndLeaveEveryOtherLineAsItWas) {
    const struct {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    } cases[] = {
        {"replace the first key of a section", "WindowPosition", "Left", "-4",
         "; kept as written\r\n[\xCF\xF3\xF2\xFC]\r\n\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n"
         "[WindowPosition]\r\nLeft=-4\r\nTop=160\r\n[Image]\r\nProportional=1\r\nInterval=4\r\nstrech=0\r\n"},
        {"replace the last key of the file", "Image", "strech", "1",
         "; kept as written\r\n[\xCF\xF3\xF2\xFC]\r\n\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n"
         "[WindowPosition]\r\nLeft=800\r\nTop=160\r\n[Image]\r\nProportional=1\r\nInterval=4\r\nstrech=1\r\n"},
        {"replace under other-case names keeps the stored spelling", "IMAGE", "interval", "12",
         "; kept as written\r\n[\xCF\xF3\xF2\xFC]\r\n\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n"
         "[WindowPosition]\r\nLeft=800\r\nTop=160\r\n[Image]\r\nProportional=1\r\nInterval=12\r\nstrech=0\r\n"},
        {"replace the Cyrillic key under upper-case names", "ПУТЬ", "ПУТЬ", "D:\\Фото\\",
         "; kept as written\r\n[\xCF\xF3\xF2\xFC]\r\n\xEF\xF3\xF2\xFC=D:\\\xD4\xEE\xF2\xEE\\\r\n"
         "[WindowPosition]\r\nLeft=800\r\nTop=160\r\n[Image]\r\nProportional=1\r\nInterval=4\r\nstrech=0\r\n"},
        {"a new key goes to the end of its section", "WindowPosition", "Extra", "5",
         "; kept as written\r\n[\xCF\xF3\xF2\xFC]\r\n\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n"
         "[WindowPosition]\r\nLeft=800\r\nTop=160\r\nExtra=5\r\n[Image]\r\nProportional=1\r\nInterval=4\r\nstrech="
         "0\r\n"},
        {"a new Cyrillic key goes to the end of its section", "Путь", "второй", "2",
         "; kept as written\r\n[\xCF\xF3\xF2\xFC]\r\n\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n"
         "\xE2\xF2\xEE\xF0\xEE\xE9=2\r\n"
         "[WindowPosition]\r\nLeft=800\r\nTop=160\r\n[Image]\r\nProportional=1\r\nInterval=4\r\nstrech=0\r\n"},
        {"a new section goes to the end of the file", "autorun", "on", "1",
         "; kept as written\r\n[\xCF\xF3\xF2\xFC]\r\n\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n"
         "[WindowPosition]\r\nLeft=800\r\nTop=160\r\n[Image]\r\nProportional=1\r\nInterval=4\r\nstrech=0\r\n"
         "[autorun]\r\non=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restored on every pass, because the previous case changed the file.
        SetFileText(kStoredFile);
        {
            IniFile ini(path_);
            // The block closes the access before FileText reads the bytes.
            ini.WriteString(c.section, c.key, c.value);
        }
        EXPECT_EQ(FileText(), c.expected);
        IniFile ini(path_);
        // A second access reads back under the same names used for writing, so the lookup must
        // find whatever line the write replaced or created.
        EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
    }
}

// One access serves every lookup, so the same open file answers all the spellings, including
// mixed-case Cyrillic.
TEST_F(SettingsFileTest, NamesMatchWithoutRegardToCaseCyrillicIncluded) {
    SetFileText(kStoredFile);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Image", "Interval", "4"},         {"IMAGE", "INTERVAL", "4"},         {"image", "interval", "4"},
        {"windowposition", "LEFT", "800"},  {"Путь", "путь", "C:\\Картинки\\"}, {"ПУТЬ", "ПУТЬ", "C:\\Картинки\\"},
        {"путь", "Путь", "C:\\Картинки\\"}, {"пУТЬ", "пУтЬ", "C:\\Картинки\\"},
    };
    IniFile ini(path_);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
    }
    // A name that only resembles the stored one matches nothing.
    EXPECT_EQ(ini.ReadString("Пут", "путь"), "");
    EXPECT_EQ(ini.ReadString("Путь", "путьь"), "");
}

// The file does not exist beforehand, so this write creates it with the folder section as its only
// content.
TEST_F(SettingsFileTest, TheFolderSectionIsWrittenInWindows1251AndReadBackInAnyCase) {
    {
        IniFile ini(path_);
        ini.WriteString(settings::kFolderSection, settings::kFolderKey, "C:\\Картинки\\");
    }
    // Nothing comes before the section: no byte order mark and no comment line, only the bytes of
    // the section and key names followed by CR LF.
    EXPECT_EQ(FileText(), "[\xCF\xF3\xF2\xFC]\r\n\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("ПУТЬ", "ПУТЬ"), "C:\\Картинки\\");
}

// Every section and key the program uses, written the way the program writes them:
// the file layout is fixed by these names, misspellings included ("strech").
TEST_F(SettingsFileTest, EveryNamedKeyLandsInItsSection) {
    using namespace settings;
    {
        // All writes go into one new file, so sections appear in the order they were first written
        // and keys keep their write order within each section.
        IniFile ini(path_);
        ini.WriteString(kFolderSection, kFolderKey, "C:\\Картинки\\");
        ini.WriteBool(kImageSection, kProportionalKey, true);
        ini.WriteBool(kImageSection, kCenterKey, false);
        ini.WriteBool(kImageSection, kIncrementalDisplayKey, true);
        ini.WriteBool(kImageSection, kStayOnTopKey, false);
        ini.WriteBool(kImageSection, kDesktopKey, false);
        ini.WriteBool(kImageSection, kRestoreKey, true);
        ini.WriteBool(kImageSection, kStrechKey, false);
        ini.WriteInteger(kImageSection, kIntervalKey, 10);
        ini.WriteBool(kAutorunSection, kAutorunOnKey, true);
        ini.WriteInteger(kWindowPositionSection, kLeftKey, -4);
        ini.WriteInteger(kWindowPositionSection, kTopKey, 160);
        ini.WriteInteger(kWindowSizeSection, kHeightKey, 245);
        ini.WriteInteger(kWindowSizeSection, kWidthKey, 280);
    }
    // Each WriteBool shows up as 1 or 0, and each WriteInteger as plain decimal text, including
    // the sign of -4.
    EXPECT_EQ(FileText(),
              "[\xCF\xF3\xF2\xFC]\r\n\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n"
              "[Image]\r\nProportional=1\r\nCenter=0\r\nIncrementalDisplay=1\r\nStayOnTop=0\r\n"
              "desktop=0\r\nrestore=1\r\nstrech=0\r\nInterval=10\r\n"
              "[autorun]\r\non=1\r\n"
              "[WindowPosition]\r\nLeft=-4\r\nTop=160\r\n"
              "[WindowSize]\r\nHeight=245\r\nWidth=280\r\n");
}

// Cases with no stored text make a round trip through WriteInteger, which checks the decimal text
// up to INT_MIN and INT_MAX. The others are stored by hand and read through the conversion: "+12",
// "$C" and "0x0C" all read as 12, and "007" reads as 7. "2147483648", one past INT_MAX, fails
// instead of wrapping around.
TEST_F(SettingsFileTest, NumbersAreWrittenAsDecimalAndReadThroughTheConversion) {
    const struct {
        const char* stored;  // nullptr: written by WriteInteger(value) instead
        int value;
        const char* error;
    } cases[] = {
        {nullptr, 280, nullptr},
        {nullptr, -4, nullptr},
        {nullptr, 0, nullptr},
        {nullptr, INT_MIN, nullptr},
        {nullptr, INT_MAX, nullptr},
        {"+12", 12, nullptr},
        {"$C", 12, nullptr},
        {"0x0C", 12, nullptr},
        {"007", 7, nullptr},
        {"12a", 0, "'12a' is not a valid integer value"},
        {"twelve", 0, "'twelve' is not a valid integer value"},
        {"2147483648", 0, "'2147483648' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : std::to_string(c.value));
        if (c.stored) {
            SetFileText(std::string("[Image]\r\nInterval=") + c.stored + "\r\n");
        } else {
            // The file is deleted first so that the written line is the file's only content.
            DeleteFileA(path_.c_str());
            {
                IniFile ini(path_);
                ini.WriteInteger("Image", "Interval", c.value);
            }
            EXPECT_EQ(FileText(), "[Image]\r\nInterval=" + std::to_string(c.value) + "\r\n");
        }
        IniFile ini(path_);
        if (!c.error) {
            EXPECT_EQ(ini.ReadInteger("Image", "Interval"), c.value);
            // A case that reads without error skips the exception check below.
            continue;
        }
        try {
            int value = ini.ReadInteger("Image", "Interval");
            ADD_FAILURE() << "read the number " << value;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
}

// The second write replaces the value in place instead of adding a second Center line, and a read
// through the same access sees each write straight away.
TEST_F(SettingsFileTest, FlagsAreWrittenAsOneAndZero) {
    IniFile ini(path_);
    ini.WriteBool("Image", "Center", true);
    EXPECT_EQ(ini.ReadString("Image", "Center"), "1");
    ini.WriteBool("Image", "Center", false);
    EXPECT_EQ(ini.ReadString("Image", "Center"), "0");
    EXPECT_EQ(FileText(), "[Image]\r\nCenter=0\r\n");
}

// The three flag rules side by side: the two numeric ones part at every number but 0
// and 1 and both fail where the number does; the text rule takes nothing but "1" and
// never fails.
TEST_F(SettingsFileTest, FlagsAreReadOnWhenNotZeroOnlyWhenOneOrOnlyWhenTheTextIsOne) {
    // notZero and one hold the expected results of ReadOnWhenNotZero and ReadOnWhenOne; fails
    // marks a case where both throw. For example, "$1" reads as the number 1, so both numeric
    // rules say on, while the text rule sees "$1", which is not "1", and says off.
    struct Case {
        const char* stored;  // nullptr: no key
        bool notZero;
        bool one;
        bool fails;  // the numeric rules
        bool textIsOne;
    };
    const Case cases[] = {
        {"1", true, true, false, true},       {"0", false, false, false, false}, {"2", true, false, false, false},
        {"-1", true, false, false, false},    {"$1", true, true, false, false},  {"0x2", true, false, false, false},
        {"01", true, true, false, false},     {"", false, false, true, false},   {"yes", false, false, true, false},
        {nullptr, false, false, true, false},
    };
    for (const Case& c : cases) {
        // A null stored value writes the section without a Center key, which gives the missing-key
        // case.
        SetFileText(c.stored ? std::string("[Image]\r\nCenter=") + c.stored + "\r\n" : "[Image]\r\n");
        IniFile ini(path_);
        const std::string name = c.stored ? c.stored : "(missing)";
        // The text rule is checked for every case, including those where the numeric rules throw,
        // because it never fails.
        EXPECT_EQ(ini.ReadOnWhenTextIsOne("Image", "Center"), c.textIsOne) << name;
        if (c.fails) {
            EXPECT_THROW(ini.ReadOnWhenNotZero("Image", "Center"), ConversionError) << name;
            EXPECT_THROW(ini.ReadOnWhenOne("Image", "Center"), ConversionError) << name;
            continue;
        }
        EXPECT_EQ(ini.ReadOnWhenNotZero("Image", "Center"), c.notZero) << name;
        EXPECT_EQ(ini.ReadOnWhenOne("Image", "Center"), c.one) << name;
    }
}

TEST_F(SettingsFileTest, ValuesUpTo2047CharactersReadWholeLongerOnesAreCut) {
    const struct {
        std::size_t length;
        std::size_t read;
    } cases[] = {{1, 1}, {2046, 2046}, {2047, 2047}, {2048, 2047}, {5000, 2047}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string value;
        // The alphabet repeats every 26 characters, so a cut at the wrong place shows up as a
        // letter that differs from the expected one.
        for (std::size_t i = 0; i < c.length; ++i) value += static_cast<char>('a' + i % 26);
        SetFileText("[Image]\r\nlong=" + value + "\r\nafter=x\r\n");
        IniFile ini(path_);
        EXPECT_EQ(ini.ReadString("Image", "long"), value.substr(0, c.read));
        // The line after an over-long value still reads correctly, so cutting a value does not
        // upset how the lines after it are parsed.
        EXPECT_EQ(ini.ReadString("Image", "after"), "x");
    }
}

// The file is changed and then deleted from outside between accesses, and each new access reports
// what is on disk, not what an earlier one wrote.
TEST_F(SettingsFileTest, EveryAccessSeesTheFileAsItIsOnDisk) {
    {
        IniFile ini(path_);
        ini.WriteInteger("Image", "Interval", 4);
    }
    SetFileText("[Image]\r\nInterval=9\r\n");
    {
        IniFile ini(path_);
        EXPECT_EQ(ini.ReadInteger("Image", "Interval"), 9);
    }
    DeleteFileA(path_.c_str());
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Image", "Interval"), "");
}

// Everything a folder holds, one level deep: each name with its file's bytes (a
// folder's entry has none). Equal snapshots: no file changed, none left behind.
std::map<std::string, std::optional<std::string>> FolderSnapshot(const std::string& folder) {
    // A std::map keeps the names sorted, so two snapshots compare equal whatever order the folder
    // listing returns.
    std::map<std::string, std::optional<std::string>> entries;
    WIN32_FIND_DATAA found;
    const base::FindHandle find(FindFirstFileA((folder + "\\*").c_str(), &found));
    // When the folder is missing or cannot be listed, the snapshot is empty.
    if (!find) return entries;
    do {
        const std::string name = found.cFileName;
        // The entries for the folder itself and its parent are skipped, so only real contents are
        // compared.
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A folder is stored as nullopt, which keeps it apart from an empty file whose entry
            // holds an empty string.
            entries[name] = std::nullopt;
        } else {
            const std::vector<std::uint8_t> bytes = ReadFileBytes(folder + "\\" + name);
            entries[name] = std::string(bytes.begin(), bytes.end());
        }
    } while (FindNextFileA(find.Get(), &found));
    return entries;
}

// What keeps a write from going through, until Remove takes it away.
struct Obstacle {
    // A handle opened in this process by a setup below; resetting it closes the file.
    base::FileHandle held;
    // Keeps the file held by another process for as long as it exists.
    std::unique_ptr<HeldForWritingElsewhere> elsewhere;

    // Undoes whatever a setup below did: closes and ends the holders, clears the
    // read-only mark, removes a folder where a file should be, makes a missing folder.
    void Remove(const std::string& path) {
        // The holders are released first, and each later step undoes one kind of setup. On any
        // other setup these calls find nothing to undo, and their results are not checked.
        held.Reset();
        elsewhere.reset();
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryA((path + ".tmp").c_str());
        // Removes a folder standing where the file should be; RemoveDirectoryA only removes an
        // empty folder, so an existing settings.ini is left alone.
        RemoveDirectoryA(path.c_str());
        // Makes the parent folder for the missing-folder case; where it already exists the call
        // just fails.
        CreateDirectoryA(path.substr(0, path.find_last_of('\\')).c_str(), nullptr);
    }
};

// Ways in which a write is refused. The folder keeps exactly what it held: the file
// byte for byte, and no temporary file.
struct WriteFailure {
    const char* name;
    // When false, the path points into a "missing" subfolder and no settings.ini is written
    // beforehand.
    bool fileExists;
    // Runs after the access has already read the file; it reports setup failures with ASSERT, so a
    // failed setup is fatal.
    void (*setUp)(const std::string& path, Obstacle& obstacle);
};

// gtest calls this to print a parameter, so failure output shows the case name instead of raw
// struct bytes.
void PrintTo(const WriteFailure& failure, std::ostream* os) { *os << failure.name; }

// Runs the test below once for each WriteFailure listed in the instantiation.
class SettingsFileWriteFailureTest : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(SettingsFileWriteFailureTest, ThrowsUnableToWriteWithTheFullPathAndKeepsTheFile) {
    TempDir dir;
    const WriteFailure& failure = GetParam();
    const std::string path =
        failure.fileExists ? dir.Path() + "\\settings.ini" : dir.Path() + "\\missing\\settings.ini";
    // Written only when the case keeps an existing file, and used again at the end as the expected
    // start of the file.
    const std::string before = "[Image]\r\nInterval=4\r\n";
    if (failure.fileExists) WriteFileBytes(path, std::vector<std::uint8_t>(before.begin(), before.end()));
    Obstacle obstacle;
    {
        // The access has read the file before the write is refused.
        IniFile ini(path);
        // Reading before the obstacle exists means a value read from disk earlier cannot be what
        // lets a later write through.
        EXPECT_EQ(ini.ReadString("Image", "Interval"), failure.fileExists ? "4" : "");
        failure.setUp(path, obstacle);
        // An ASSERT inside setUp only returns from the lambda, so the test must check for a fatal
        // failure itself before going on.
        if (::testing::Test::HasFatalFailure()) return;
        // The snapshot is taken after setup, so it includes the obstacle (for example the .tmp
        // folder), and each write is checked to add or remove nothing at all.
        const auto snapshot = FolderSnapshot(dir.Path());
        const struct {
            const char* what;
            void (*write)(IniFile&);
        } writes[] = {
            {"WriteString", [](IniFile& f) { f.WriteString("Image", "Interval", "5"); }},
            {"WriteInteger", [](IniFile& f) { f.WriteInteger("WindowSize", "Width", 280); }},
            {"WriteBool", [](IniFile& f) { f.WriteBool("Image", "Center", true); }},
            {"an update of four keys",
             [](IniFile& f) {
                 // A batched update on the same path; the error may come from any of its calls,
                 // since the test only needs one ProfileWriteError to escape.
                 settings::SettingsUpdate update(f.FileName());
                 update.WriteInteger("WindowPosition", "Left", -4);
                 update.WriteInteger("WindowPosition", "Top", 160);
                 update.WriteInteger("WindowSize", "Height", 245);
                 update.WriteInteger("WindowSize", "Width", 280);
                 update.Commit();
             }},
            {"an update that deletes",
             [](IniFile& f) {
                 // Mixes a delete with a write, so the refusal also covers updates that remove a
                 // key.
                 settings::SettingsUpdate update(f.FileName());
                 update.DeleteKey("Image", "Interval");
                 update.WriteBool("Image", "Center", true);
                 update.Commit();
             }},
        };
        // All writes run on the same access one after another, so an earlier refused write must
        // leave nothing behind that changes how the next one fails.
        for (const auto& w : writes) {
            SCOPED_TRACE(w.what);
            try {
                w.write(ini);
                ADD_FAILURE() << "the write went through";
            } catch (const ProfileWriteError& e) {
                // The message carries the full path exactly as it was passed in.
                EXPECT_EQ(e.Message(), "Unable to write to " + path);
            }
            EXPECT_EQ(FolderSnapshot(dir.Path()), snapshot);
        }
    }
    // Once the obstacle has gone, reads see the file as it is (nothing the refused
    // writes made is cached), and the same write goes through.
    obstacle.Remove(path);
    {
        // A fresh access after Remove; for a missing folder, Remove has created it, so the read is
        // empty and the write creates the file.
        IniFile ini(path);
        EXPECT_EQ(ini.ReadString("Image", "Interval"), failure.fileExists ? "4" : "");
        ini.WriteInteger("WindowSize", "Width", 280);
    }
    const std::vector<std::uint8_t> after = ReadFileBytes(path);
    // The new section is added after the original text, or stands alone when there was no file.
    EXPECT_EQ(std::string(after.begin(), after.end()),
              (failure.fileExists ? before : std::string()) + "[WindowSize]\r\nWidth=280\r\n");
}

// The last argument names each instance after its case, so test names end in, for example,
// ReadOnlyFile.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsFileWriteFailureTest,
    ::testing::Values(
        // Windows refuses to replace a read-only file; Wine running as root would not,
        // so the update checks the mark itself.
        WriteFailure{"ReadOnlyFile", true,
                     [](const std::string& path, Obstacle&) {
                         // The mark is set after the read, so the failure happens on the write
                         // path and not when the file is opened.
                         ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
                     }},
        // Not even readable: the copy cannot be made.
        WriteFailure{"FileHeldOpenWithoutSharing", true,
                     [](const std::string& path, Obstacle& obstacle) {
                         // With a share mode of 0, no one else can open the file in any way while
                         // this handle lives.
                         obstacle.held.Reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
                         ASSERT_TRUE(obstacle.held);
                     }},
        // Readable, so the copy is made and changed; only the rename over the file fails.
        WriteFailure{"FileHeldOpenForReadingWithoutDeleteSharing", true,
                     [](const std::string& path, Obstacle& obstacle) {
                         // Reading and writing are shared but deleting is not, so the file can be
                         // copied but cannot be replaced by a rename.
                         obstacle.held.Reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
                         ASSERT_TRUE(obstacle.held);
                     }},
        WriteFailure{"FileHeldForWritingByAnotherProcess", true,
                     [](const std::string& path, Obstacle& obstacle) {
                         obstacle.elsewhere = std::make_unique<HeldForWritingElsewhere>(path);
                         // Without a live holder the case would test nothing, so a failed start is
                         // fatal.
                         ASSERT_TRUE(obstacle.elsewhere->Holding()) << "no other process holds the file";
                     }},
        // Nothing can be created beside the file under the temporary file's name; the
        // folder there is not the update's to remove.
        WriteFailure{"TemporaryNameTakenByAFolder", true,
                     [](const std::string& path, Obstacle&) {
                         // The folder takes the name the update uses for its working copy.
                         ASSERT_TRUE(CreateDirectoryA((path + ".tmp").c_str(), nullptr));
                     }},
        WriteFailure{"FolderMissing", false, [](const std::string&, Obstacle&) {}},
        WriteFailure{"AFolderWhereTheFileShouldBe", false,
                     [](const std::string& path, Obstacle&) {
                         // The parent folder is created so that only the folder at the file's own
                         // path stands in the way.
                         ASSERT_TRUE(CreateDirectoryA(path.substr(0, path.find_last_of('\\')).c_str(), nullptr));
                         ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
                     }}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

// Another program that opens the file for a moment (a virus scanner, an indexer, a
// second reader of the settings) delays a write; it does not fail it.
TEST(SettingsFileBriefHolderTest, AWriteWaitsForAProgramThatHoldsTheFileForAMoment) {
    // Each holder pairs the access and share flags passed to CreateFileA, as in the failure cases
    // above, but the file is held only briefly.
    struct Holder {
        const char* name;
        DWORD access, share;
    };
    for (const Holder& holder : {Holder{"held without sharing: the copy waits", GENERIC_READ | GENERIC_WRITE, 0},
                                 Holder{"held for reading without delete sharing: the rename waits", GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        SCOPED_TRACE(holder.name);
        TempDir dir;
        const std::string path = dir.Path() + "\\settings.ini";
        const std::string before = "[Image]\r\nInterval=4\r\n";
        WriteFileBytes(path, std::vector<std::uint8_t>(before.begin(), before.end()));
        {
            // This holder lets go of the file on its own, so the commit below can wait it out
            // instead of failing.
            const testing_support::HeldForAMoment held(path, holder.access, holder.share, 100);
            // If the holder could not open the file, nothing would be delayed, so the test stops
            // here.
            ASSERT_TRUE(held.Holding());
            settings::SettingsUpdate update(path);
            update.WriteInteger("WindowSize", "Width", 280);
            // Commit has to get past the hold within the call itself, with no retry by the caller.
            EXPECT_NO_THROW(update.Commit());
        }
        const std::vector<std::uint8_t> after = ReadFileBytes(path);
        EXPECT_EQ(std::string(after.begin(), after.end()), before + "[WindowSize]\r\nWidth=280\r\n");
        // The working copy's name must be gone once the commit has finished.
        EXPECT_EQ(FolderSnapshot(dir.Path()).count("settings.ini.tmp"), 0u) << "the working copy was left";
    }
}

TEST(SettingsFilePathTest, IsSettingsIniBesideTheRunningExecutable) {
    // Compared against the test support's executable folder, which is expected to end in a
    // backslash, since the file name is simply appended.
    const std::string path = settings::SettingsFilePath();
    EXPECT_EQ(path, testing_support::ExeDir() + "settings.ini");
    // Checked first so that the substr below cannot throw on a short path; 13 is the length of
    // "\settings.ini".
    ASSERT_GT(path.size(), 13u);
    EXPECT_EQ(path.substr(path.size() - 13), "\\settings.ini");
    EXPECT_NE(path.find(':'), std::string::npos) << "a full path, drive included";
    // SettingsFile() opens an access on this same path.
    EXPECT_EQ(settings::SettingsFile().FileName(), path);
}

}  // namespace
