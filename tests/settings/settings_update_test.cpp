// Whole updates of the settings file, on real files under Wine. The failures that a
// key-by-key write shares with an update (locks, read-only, missing folder) are in
// ini_file_test.cpp; a full file system is in SmallDiskTest below.
#include "base/handles.h"
#include "settings/settings_update.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/identity_fixture.h"
#include "base/text.h"
#include "support/test_support.h"

namespace {

using settings::IniFile;
using settings::ProfileWriteError;
using settings::SettingsUpdate;
using testing_support::Ansi;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::optional<std::string> FileText(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Writes the text, or deletes the file for none.
void SetFileText(const std::string& path, const std::optional<std::string>& text) {
    DeleteFileA(path.c_str());
    if (text) WriteFileBytes(path, std::vector<std::uint8_t>(text->begin(), text->end()));
}

using testing_support::SortedFolderEntries;

// One change as a handler asks for it: a value to write, a key to delete (no value)
// or a section to delete (no key).
struct Change {
    const char* section;
    const char* key;
    const char* value;
};

void Collect(SettingsUpdate& update, const Change& change) {
    if (!change.key)
        update.DeleteSection(change.section);
    else if (!change.value)
        update.DeleteKey(change.section, change.key);
    else
        update.WriteString(change.section, change.key, change.value);
}

// The same changes made the old way: one 8-bit profile call on the live file each,
// the texts in the system's code page, as the program always wrote them.
void WriteKeyByKey(const std::string& path, const std::vector<Change>& changes) {
    const auto ansi = [](const char* text) { return text ? std::optional<std::string>(Ansi(text)) : std::nullopt; };
    for (const Change& change : changes) {
        const std::optional<std::string> section = ansi(change.section), key = ansi(change.key),
                                         value = ansi(change.value);
        ASSERT_TRUE(WritePrivateProfileStringA(section->c_str(), key ? key->c_str() : nullptr,
                                               value ? value->c_str() : nullptr, path.c_str()));
    }
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

// Commits, and expects the refusal that names the file.
void ExpectRefused(SettingsUpdate& update) {
    try {
        update.Commit();
        ADD_FAILURE() << "the update went through";
    } catch (const ProfileWriteError& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + update.FileName());
    }
}

// UTF-16LE with its byte-order mark, from ASCII text.
std::string Utf16(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// The file's Cyrillic names and values are spelled in escapes: its bytes are
// Windows-1251, while the program's texts (UTF-8) are written as they are.
const std::string kStoredFile =
    "; kept as written\r\n"
    "[\xCF\xF3\xF2\xFC]\r\n"                                       // [Путь]
    "\xEF\xF3\xF2\xFC=C:\\\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8\\\r\n"  // путь=C:\Картинки\ .
    "[WindowPosition]\r\nLeft=800\r\nTop=160\r\n"
    "[Image]\r\nProportional=1\r\nInterval=4\r\nstrech=0\r\n"
    "[WindowSize]\r\nHeight=245\r\nWidth=280\r\n";

const char* const kFolderSection = "Путь";
const char* const kFolderKey = "путь";

// The updates the program makes.
const struct {
    const char* what;
    std::vector<Change> changes;
} kUpdates[] = {
    {"the exit save",
     {{"WindowPosition", "Left", "-4"},
      {"WindowPosition", "Top", "1200"},
      {"WindowSize", "Height", "245"},
      {"WindowSize", "Width", "280"}}},
    {"Apply",
     {{"Image", "Proportional", "1"},
      {"Image", "Center", "0"},
      {"Image", "IncrementalDisplay", "1"},
      {"Image", "StayOnTop", "0"},
      {"Image", "desktop", "1"},
      {"Image", "restore", "1"},
      {"Image", "strech", "0"},
      {"Image", "Interval", "12"}}},
    {"a folder choice", {{kFolderSection, kFolderKey, "D:\\Фото\\"}}},
    {"writes and deletions",
     {{"Kept", "Path", "C:\\windows\\web\\wall.bmp"},
      {"Kept", "Style", "10"},
      {"Kept", "Tile", "0"},
      {"Kept", "Tile", nullptr},
      {"Image", "Interval", nullptr},
      {"Image", "absent", nullptr},
      {"WindowPosition", nullptr, nullptr},
      {"absent", nullptr, nullptr},
      {"WINDOWSIZE", "WIDTH", "300"}}},
};

// Every update of the program on every kind of file it may meet gives the bytes that
// the key-by-key writes gave, and leaves no other file behind.
TEST(SettingsUpdateTest, StoresTheBytesTheKeyByKeyWritesStored) {
    const struct {
        const char* what;
        std::optional<std::string> file;
    } files[] = {
        {"no file", std::nullopt},
        {"empty file", std::string()},
        {"the program's own file", kStoredFile},
        {"hand-edited: LF lines, blanks, comments, no final line break",
         std::string("\n; note\n[Image]\nInterval = 4\n\n  Center=1  \n; tail\n[WindowPosition]\nLeft=1\nTop=2")},
        {"keys before the first section", std::string("orphan=1\r\n[Image]\r\nInterval=4\r\n")},
        {"a key twice", std::string("[Image]\r\nCenter=1\r\n[WindowSize]\r\nWidth=1\r\nWidth=2\r\n")},
        {"UTF-16 with a byte-order mark", Utf16("[Image]\r\nInterval=4\r\n[WindowSize]\r\nWidth=1\r\n")},
    };
    for (const auto& file : files) {
        for (const auto& update : kUpdates) {
            SCOPED_TRACE(std::string(file.what) + ", " + update.what);
            TempDir dir;
            const std::string path = dir.Path() + "\\settings.ini";
            const std::string reference = dir.Path() + "\\keybykey.ini";
            SetFileText(path, file.file);
            SetFileText(reference, file.file);

            SettingsUpdate batch(path);
            for (const Change& change : update.changes) Collect(batch, change);
            EXPECT_FALSE(batch.Empty());
            batch.Commit();
            EXPECT_TRUE(batch.Empty());
            WriteKeyByKey(reference, update.changes);

            const std::optional<std::string> stored = FileText(path);
            ASSERT_TRUE(stored);
            EXPECT_EQ(*stored, FileText(reference));
            EXPECT_EQ(SortedFolderEntries(dir.Path()), (std::vector<std::string>{"keybykey.ini", "settings.ini"}));
        }
    }
}

TEST(SettingsUpdateTest, NothingToStoreTouchesNothing) {
    TempDir dir;
    const std::string path = dir.Path() + "\\settings.ini";

    // Nothing collected, or only deletions, on a missing file: no file appears.
    SettingsUpdate update(path);
    update.Commit();
    update.DeleteKey("Image", "Interval");
    update.DeleteSection("Kept");
    update.Commit();
    EXPECT_EQ(SortedFolderEntries(dir.Path()), std::vector<std::string>{});

    // Nothing collected on a file: not even its time of last write changes.
    SetFileText(path, kStoredFile);
    const SYSTEMTIME someDay{2001, 1, 1, 1, 12, 0, 0, 0};
    FILETIME written{};
    ASSERT_TRUE(SystemTimeToFileTime(&someDay, &written));
    {
        const base::FileHandle file(
            CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        EXPECT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &written));
    }
    update.Commit();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &written), 0);
    EXPECT_EQ(FileText(path), kStoredFile);
}

// A delete takes the key however often the file holds it: a read finds none after it.
TEST(SettingsUpdateTest, DeletingAKeyRemovesEveryLineOfIt) {
    TempDir dir;
    const std::string path = dir.Path() + "\\settings.ini";
    SetFileText(path, "[Image]\r\nInterval=4\r\nCenter=1\r\ninterval=5\r\n[Kept]\r\nPath=x\r\n");
    SettingsUpdate update(path);
    update.DeleteKey("IMAGE", "Interval");
    update.DeleteSection("kept");
    update.Commit();
    EXPECT_EQ(FileText(path), "[Image]\r\nCenter=1\r\n");
}

// A value is checked against what a read gives for it: blanks around it and enclosing
// quotes are the profile functions' own rules and pass; a line break would store a
// different value and a key of its own, and refuses the whole update.
TEST(SettingsUpdateTest, EveryValueIsReadBackBeforeTheFileIsReplaced) {
    const struct {
        const char* value;
        const char* read;  // nullptr: refused
    } cases[] = {
        {"C:\\Картинки\\", "C:\\Картинки\\"},
        {"", ""},
        {"  blanks around  ", "blanks around"},
        {"\"quoted\"", "quoted"},
        {"'quoted'", "quoted"},
        {"\"", "\""},
        {"first\r\nsecond=2", nullptr},
        {"first\nsecond", nullptr},
    };
    TempDir dir;
    const std::string path = dir.Path() + "\\settings.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        SetFileText(path, kStoredFile);
        SettingsUpdate update(path);
        update.WriteInteger("WindowPosition", "Left", 5);
        update.WriteString("Image", "Note", c.value);
        if (c.read) {
            update.Commit();
            IniFile ini(path);
            EXPECT_EQ(ini.ReadString("Image", "Note"), c.read);
            EXPECT_EQ(ini.ReadString("WindowPosition", "Left"), "5");
            continue;
        }
        ExpectRefused(update);
        // Not even the key before it reached the file.
        EXPECT_EQ(FileText(path), kStoredFile);
        EXPECT_EQ(SortedFolderEntries(dir.Path()), std::vector<std::string>{"settings.ini"});
    }
}

// Values past the 2047 characters a read returns are stored and checked whole.
TEST(SettingsUpdateTest, LongValuesAreStoredWhole) {
    TempDir dir;
    const std::string path = dir.Path() + "\\settings.ini";
    std::string value;
    for (int i = 0; i < 5000; ++i) value += static_cast<char>('a' + i % 26);
    SettingsUpdate update(path);
    update.WriteString("Image", "long", value);
    update.WriteString("Image", "after", "x");
    update.Commit();
    EXPECT_EQ(FileText(path), "[Image]\r\nlong=" + value + "\r\nafter=x\r\n");
}

// A file system with no room left, made by the CTest test settings_small_disk: a tmpfs
// of a few pages mounted for the run, its Windows path in ZORVANE_SMALL_DISK. The
// tests fill it up themselves.
class SmallDiskTest : public ::testing::Test {
protected:
    static constexpr DWORD kPage = 4096;

    void SetUp() override {
        const char* folder = std::getenv("ZORVANE_SMALL_DISK");
        if (!folder || !*folder) GTEST_SKIP() << "runs in the CTest test settings_small_disk, which mounts the disk";
        dir_ = folder;
        path_ = dir_ + "\\settings.ini";
        filler_ = dir_ + "\\filler";
        for (const std::string& name : SortedFolderEntries(dir_)) DeleteFileA((dir_ + "\\" + name).c_str());
    }
    void TearDown() override {
        for (const std::string& name : SortedFolderEntries(dir_)) DeleteFileA((dir_ + "\\" + name).c_str());
    }

    // Fills every free page with one file, a page at a time: tmpfs hands out whole
    // pages, so the file then ends on a page and freeing a page of it frees one page.
    void FillTheDisk() {
        const std::vector<char> page(kPage, 'f');
        DWORD written = kPage;
        {
            const base::FileHandle file(
                CreateFileA(filler_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            ASSERT_TRUE(file);
            while (written == kPage)
                if (!WriteFile(file.Get(), page.data(), kPage, &written, nullptr)) break;
        }
        // Nothing fits any more.
        BOOL wrote = FALSE;
        {
            const base::FileHandle probe(
                CreateFileA((dir_ + "\\probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            ASSERT_TRUE(probe);
            written = 0;
            wrote = WriteFile(probe.Get(), page.data(), 1, &written, nullptr);
        }
        DeleteFileA((dir_ + "\\probe").c_str());
        ASSERT_FALSE(wrote && written == 1) << "the disk is not full";
    }
    void FreePages(LONGLONG pages) {
        const base::FileHandle file(CreateFileA(filler_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER size{};
        GetFileSizeEx(file.Get(), &size);
        LARGE_INTEGER end{};
        end.QuadPart = size.QuadPart - pages * kPage;
        ASSERT_GE(end.QuadPart, 0);
        EXPECT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get()));
    }

    std::string dir_, path_, filler_;
};

// 48 bytes short of a page, a comment making up the length: Apply's new keys (68
// bytes) push the last 20 bytes past the page, and those belong to the [WindowSize]
// keys, which Apply does not touch.
std::string AlmostAPage() {
    const std::size_t length = 4096 - 48;
    return "; " + std::string(length - 4 - kStoredFile.size(), '-') + "\r\n" + kStoredFile;
}

TEST_F(SmallDiskTest, NoRoomForTheCopy) {
    SetFileText(path_, kStoredFile);
    FillTheDisk();
    SettingsUpdate update(path_);
    for (const Change& change : kUpdates[0].changes) Collect(update, change);
    ExpectRefused(update);
    EXPECT_EQ(FileText(path_), kStoredFile);
    EXPECT_EQ(SortedFolderEntries(dir_), (std::vector<std::string>{"filler", "settings.ini"}));
}

// Room for the copy, not for what the changes make of it: the profile writer cuts the
// file at the end of the room and still reports success. The read-back finds it.
TEST_F(SmallDiskTest, AWriterThatCutsTheCopyShort) {
    const std::string before = AlmostAPage();
    ASSERT_LT(before.size(), kPage);
    SetFileText(path_, before);
    const std::vector<Change>& apply = kUpdates[1].changes;
    FillTheDisk();
    FreePages(1);

    // The fault itself, shown on a copy made by hand: the key-by-key writes succeed
    // and leave the file cut at the page. Every key written reads back as written;
    // only the keys the writes never touched are gone.
    const std::string demo = dir_ + "\\demo.ini";
    SetFileText(demo, before);
    WriteKeyByKey(demo, apply);
    EXPECT_EQ(FileText(demo)->size(), kPage);
    {
        IniFile ini(demo);
        for (const Change& change : apply) EXPECT_EQ(ini.ReadString(change.section, change.key), change.value);
        EXPECT_EQ(ini.ReadString("WindowSize", "Width"), "");
    }
    DeleteFileA(demo.c_str());

    SettingsUpdate update(path_);
    for (const Change& change : apply) Collect(update, change);
    ExpectRefused(update);
    EXPECT_EQ(FileText(path_), before);
    EXPECT_EQ(SortedFolderEntries(dir_), (std::vector<std::string>{"filler", "settings.ini"}));

    // With room again, the same update stores what the key-by-key writes store.
    DeleteFileA(filler_.c_str());
    for (const Change& change : apply) Collect(update, change);
    update.Commit();
    SetFileText(demo, before);
    WriteKeyByKey(demo, apply);
    EXPECT_EQ(FileText(path_), FileText(demo));
    EXPECT_GT(FileText(path_)->size(), kPage);
}

// The text of a file the profile functions keep in UTF-16: nothing unless it starts
// with the byte-order mark, else its characters as UTF-8.
std::optional<std::string> Utf16FileText(const std::string& path) {
    const std::optional<std::string> bytes = FileText(path);
    if (!bytes || bytes->size() < 2 || bytes->compare(0, 2, "\xFF\xFE") != 0 || bytes->size() % 2 != 0)
        return std::nullopt;
    std::wstring text((bytes->size() - 2) / 2, L'\0');
    std::memcpy(text.data(), bytes->data() + 2, text.size() * 2);
    return base::Narrow(text);
}

// A folder the 8-bit code page cannot write turns the file into UTF-16 with a
// byte-order mark, the rest of it as it was; the file stays so at the next update that
// would fit the code page, and reads back as written. Never a '?' in its place.
TEST(SettingsUpdateTest, AFolderOutsideTheCodePageTurnsTheFileIntoUtf16ForGood) {
    const char* const folders[] = {
        "D:\\Café\\",        // no "é" in Windows-1251, only a look-alike "e"
        "D:\\日本\\写真\\",  // CJK
        "D:\\Фото 😀\\",      // an emoji beside Cyrillic: a pair of surrogates
        "D:\\Ελλάδα\\",      // Greek
    };
    // kStoredFile as text, with the folder line it gets.
    const auto storedText = [](const std::string& folder) {
        return "; kept as written\r\n[Путь]\r\nпуть=" + folder +
               "\r\n[WindowPosition]\r\nLeft=800\r\nTop=160\r\n"
               "[Image]\r\nProportional=1\r\nInterval=4\r\nstrech=0\r\n"
               "[WindowSize]\r\nHeight=245\r\nWidth=280\r\n";
    };
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        for (const bool hadFile : {true, false}) {
            SCOPED_TRACE(hadFile ? "on the program's own file" : "no file yet");
            TempDir dir;
            const std::string path = dir.Path() + "\\settings.ini";
            SetFileText(path, hadFile ? std::optional<std::string>(kStoredFile) : std::nullopt);

            IniFile(path).WriteString(kFolderSection, kFolderKey, folder);
            EXPECT_EQ(Utf16FileText(path),
                      hadFile ? storedText(folder) : "[Путь]\r\nпуть=" + std::string(folder) + "\r\n");

            // An update the code page could hold keeps the file as it now is.
            SettingsUpdate update(path);
            update.WriteInteger("WindowPosition", "Left", -4);
            update.WriteString(kFolderSection, kFolderKey, "C:\\Картинки\\");
            update.Commit();
            const std::optional<std::string> text = Utf16FileText(path);
            ASSERT_TRUE(text);
            EXPECT_NE(text->find("Left=-4\r\n"), std::string::npos) << *text;
            EXPECT_NE(text->find("путь=C:\\Картинки\\\r\n"), std::string::npos) << *text;

            IniFile(path).WriteString(kFolderSection, kFolderKey, folder);
            const IniFile ini(path);
            EXPECT_EQ(ini.ReadString("ПУТЬ", "путь"), folder);
            EXPECT_EQ(ini.ReadInteger("WindowPosition", "Left"), -4);
            EXPECT_EQ(Utf16FileText(path)->find('?'), std::string::npos);
            EXPECT_EQ(SortedFolderEntries(dir.Path()), std::vector<std::string>{"settings.ini"});
        }
    }
}

// ---- the file keeps what it was ------------------------------------------------

// A settings.ini its user made hidden, gave access rules of its own (or that came
// with a copy under Program Files) and that has been there since 2001 is the same
// file after a save, with new contents.
TEST(SettingsUpdateTest, TheFileKeepsItsAttributesAccessRulesOwnerAndCreationTime) {
    TempDir dir;
    const std::string path = dir.Path() + "\\settings.ini";
    SetFileText(path, kStoredFile);
    const testing_support::FileIdentity old = testing_support::GiveOwnIdentity(path);
    ASSERT_EQ(old.attributes, FILE_ATTRIBUTE_HIDDEN);

    SettingsUpdate update(path);
    for (const Change& change : kUpdates[0].changes) Collect(update, change);
    update.Commit();

    EXPECT_EQ(IniFile(path).ReadString("WindowPosition", "Left"), "-4");
    EXPECT_EQ(SortedFolderEntries(dir.Path()), std::vector<std::string>{"settings.ini"});
    const testing_support::FileIdentity now = testing_support::IdentityOf(path);
    EXPECT_EQ(now.attributes, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(now.dacl, old.dacl);
    EXPECT_EQ(now.owner, old.owner);
    // Documented as kept; Wine cannot give a file a creation time of its own.
    if (testing_support::KeepsGivenCreationTime(old)) {
        EXPECT_TRUE(now.SameCreation(old));
    }
}

// ---- no copy beside the file -----------------------------------------------------

// The host path of a Windows path, under Wine; empty elsewhere.
std::string HostPath(const std::string& path) {
    using GetUnixName = char*(__cdecl*)(const wchar_t*);
    const auto getUnixName = reinterpret_cast<GetUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!getUnixName) return {};
    char* name = getUnixName(base::Widen(path).c_str());
    const std::string result = name ? name : "";
    if (name) HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Whether a new file can be made in the folder now.
bool TakesNewFiles(const std::string& folder) {
    const base::FileHandle probe(CreateFileA((folder + "\\probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return probe.Valid();
}

// Waits up to five seconds for the folder to take new files, or to refuse them.
bool WaitUntilTakesNewFiles(const std::string& folder, bool takes) {
    for (int i = 0; i < 100; ++i) {
        if (TakesNewFiles(folder) == takes) return true;
        Sleep(50);
    }
    return false;
}

// A folder its user may change files in but not add files to, as a copy under
// Program Files with a settings.ini made writable for its user: a DACL that denies
// adding a file. Wine runs as root and enforces no access rules, so there the folder
// is also made immutable on the host (chattr +i: no name can be added or removed,
// the files inside stay writable).
class NoNewFilesIn {
public:
    explicit NoNewFilesIn(std::string folder) : folder_(std::move(folder)) {
        testing_support::SetSecurity(folder_, L"D:P(D;;0x2;;;WD)(A;OICI;FA;;;WD)",
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION);
        if (TakesNewFiles(folder_) && !HostPath(folder_).empty()) {
            immutable_ = Chattr("+i");
            if (immutable_) WaitUntilTakesNewFiles(folder_, false);
        }
    }
    ~NoNewFilesIn() {
        if (immutable_ && Chattr("-i")) WaitUntilTakesNewFiles(folder_, true);
        testing_support::SetSecurity(folder_, L"D:(A;OICI;FA;;;WD)",
                                     DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION);
    }
    NoNewFilesIn(const NoNewFilesIn&) = delete;
    NoNewFilesIn& operator=(const NoNewFilesIn&) = delete;

    bool Refusing() const { return !TakesNewFiles(folder_); }

private:
    // Wine starts a host program given by its host path.
    bool Chattr(const char* change) const {
        std::string command =
            "cmd /c start /wait /unix /usr/bin/chattr " + std::string(change) + " \"" + HostPath(folder_) + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &process))
            return false;
        const base::KernelObject owned(process.hProcess), thread(process.hThread);
        WaitForSingleObject(owned.Get(), 10000);
        return true;
    }

    std::string folder_;
    bool immutable_ = false;
};

// Overwrites the file where it is (a folder that takes no new file takes no delete
// and create either).
void OverwriteFile(const std::string& path, const std::string& text) {
    const base::FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
}

// Where the folder takes no new file beside settings.ini, an update is made on the
// file itself, key by key as the profile functions always wrote it, and read back:
// the same bytes the key-by-key writes give, the file's identity untouched, and a
// value that does not read back as written refused with the write-failure message.
// (A name taken by a folder is refused as before: SettingsFileWriteFailureTest.)
TEST(SettingsUpdateTest, InAFolderThatTakesNoNewFilesTheFileIsChangedInPlace) {
    TempDir dir, elsewhere;
    const std::string path = dir.Path() + "\\settings.ini";
    const std::string reference = elsewhere.Path() + "\\keybykey.ini";
    SetFileText(path, kStoredFile);
    const testing_support::FileIdentity old = testing_support::GiveOwnIdentity(path, false);
    const NoNewFilesIn denied(dir.Path());
    // Never passes by not running: a folder that still takes new files fails it.
    ASSERT_TRUE(denied.Refusing()) << "the folder takes new files all the same: neither its access list nor the "
                                      "host's immutable mark (chattr +i, which needs root) took";

    for (const auto& update : kUpdates) {
        SCOPED_TRACE(update.what);
        OverwriteFile(path, kStoredFile);
        SetFileText(reference, kStoredFile);
        SettingsUpdate batch(path);
        for (const Change& change : update.changes) Collect(batch, change);
        EXPECT_NO_THROW(batch.Commit());
        WriteKeyByKey(reference, update.changes);
        EXPECT_EQ(FileText(path), FileText(reference));
    }
    // A folder outside the code page turns the file into UTF-16 where it is.
    OverwriteFile(path, kStoredFile);
    SettingsUpdate utf16(path);
    utf16.WriteString(kFolderSection, kFolderKey, "D:\\日本\\");
    EXPECT_NO_THROW(utf16.Commit());
    EXPECT_EQ(FileText(path)->compare(0, 2, "\xFF\xFE"), 0);
    EXPECT_EQ(IniFile(path).ReadString(kFolderSection, kFolderKey), "D:\\日本\\");
    // A value that does not read back as written: the write-failure message.
    OverwriteFile(path, kStoredFile);
    SettingsUpdate mismatch(path);
    mismatch.WriteString("Image", "Note", "first\r\nsecond=2");
    ExpectRefused(mismatch);

    EXPECT_EQ(SortedFolderEntries(dir.Path()), std::vector<std::string>{"settings.ini"});
    const testing_support::FileIdentity now = testing_support::IdentityOf(path);
    EXPECT_EQ(now.dacl, old.dacl);
    if (testing_support::KeepsGivenCreationTime(old)) {
        EXPECT_TRUE(now.SameCreation(old));
    }
}

}  // namespace
