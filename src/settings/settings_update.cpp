#include "settings/settings_update.h"

#include <windows.h>

#include <map>
#include <set>
#include <utility>

#include "base/busy_file.h"
#include "base/handles.h"
#include "base/replace_file.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "settings/conversion.h"
#include "settings/profile_names.h"

namespace settings {

namespace {

constexpr const char* kCopySuffix = ".tmp";
constexpr DWORD kCopyChunk = 64 * 1024;
// The start of a file the profile functions read and write in UTF-16 (little endian).
constexpr char kUtf16Mark[] = {'\xFF', '\xFE'};

// Only the file name given: the system writes out and forgets what it cached of the
// file, so the next call reads the file as it is on the disk.
void DropProfileCache(const std::string& path) {
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, base::Widen(path).c_str());
}

// The text a read hands back for a value written as given: the profile functions drop
// the blanks around a value and one pair of quotes that encloses it.
std::string AsRead(const std::string& value) {
    std::size_t first = 0, last = value.size();
    while (first < last && (value[first] == ' ' || value[first] == '\t')) ++first;
    while (last > first && (value[last - 1] == ' ' || value[last - 1] == '\t')) --last;
    if (last - first >= 2 && (value[first] == '"' || value[first] == '\'') && value[last - 1] == value[first]) {
        ++first;
        --last;
    }
    return value.substr(first, last - first);
}

// A value however long it is (IniFile's reads stop at 2047 characters). A buffer the
// value does not fit is reported by a length of its size minus one; it is grown then.
std::string ReadWholeValue(const std::string& path, const std::string& section, const std::string& key) {
    const std::wstring wideSection = base::Widen(section), wideKey = base::Widen(key), widePath = base::Widen(path);
    std::vector<wchar_t> buffer(2048);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length =
            GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), L"", buffer.data(), size, widePath.c_str());
        if (length + 1 < size || size >= (1u << 24)) return base::Narrow(std::wstring_view(buffer.data(), length));
        buffer.resize(static_cast<std::size_t>(size) * 2);
    }
}

// All that the profile functions show of a file: its sections, and the value a read
// gives for each key, names in upper case (two names the functions take for one are
// one entry here).
struct ProfileView {
    std::set<std::string> sections;
    std::map<std::pair<std::string, std::string>, std::string> values;

    bool operator==(const ProfileView&) const = default;

    void Write(const ProfileNames& names, const std::string& value) {
        sections.insert(Upper(names.section));
        values[{Upper(names.section), Upper(names.key)}] = AsRead(value);
    }
    void DeleteKey(const ProfileNames& names) { values.erase({Upper(names.section), Upper(names.key)}); }
    void DeleteSection(const std::string& section) {
        const std::string upper = Upper(section);
        sections.erase(upper);
        for (auto it = values.begin(); it != values.end();) it = it->first.first == upper ? values.erase(it) : ++it;
    }
};

ProfileView ReadView(const std::string& path) {
    ProfileView view;
    for (const std::string& section : ReadNames(path, nullptr)) {
        if (!view.sections.insert(Upper(section)).second) continue;
        for (const std::string& key : ReadNames(path, &section)) {
            const auto name = std::make_pair(Upper(section), Upper(key));
            if (!view.values.count(name)) view.values[name] = ReadWholeValue(path, section, key);
        }
    }
    return view;
}

// How often the name occurs in a list of names, at least once: the number of calls
// that remove it. A delete takes only the first of two equal lines.
int DeleteCount(const std::vector<std::string>& names, const std::string& name) {
    const std::string wanted = Upper(name);
    int count = 0;
    for (const std::string& listed : names)
        if (Upper(listed) == wanted) ++count;
    return count > 0 ? count : 1;
}

// One key written, or removed when value is null.
bool WriteKey(const std::string& path, const std::string& section, const std::string* key, const std::string* value) {
    return WritePrivateProfileStringW(base::Widen(section).c_str(), key ? base::Widen(*key).c_str() : nullptr,
                                      value ? base::Widen(*value).c_str() : nullptr, base::Widen(path).c_str()) != 0;
}

// Makes one change on the copy, and the same on the view of what the copy should hold.
bool Apply(const std::string& copy, const SettingsUpdate::Change& change, ProfileView& expected) {
    switch (change.kind) {
    case SettingsUpdate::ChangeKind::kWrite: {
        const ProfileNames names = ResolveNames(copy, change.section, change.key);
        if (!WriteKey(copy, names.section, &names.key, &change.value)) return false;
        expected.Write(names, change.value);
        return true;
    }
    case SettingsUpdate::ChangeKind::kDeleteKey: {
        const ProfileNames names = ResolveNames(copy, change.section, change.key);
        for (int i = DeleteCount(ReadNames(copy, &names.section), names.key); i > 0; --i)
            if (!WriteKey(copy, names.section, &names.key, nullptr)) return false;
        expected.DeleteKey(names);
        return true;
    }
    case SettingsUpdate::ChangeKind::kDeleteSection: {
        const std::string section = ResolveSection(copy, change.section);
        for (int i = DeleteCount(ReadNames(copy, nullptr), section); i > 0; --i)
            if (!WriteKey(copy, section, nullptr, nullptr)) return false;
        expected.DeleteSection(section);
        return true;
    }
    }
    return false;
}

// Makes the changes on the copy and reads it back from the disk. False when the
// system refused a change or the copy does not hold what the changes should have
// made of it (a writer that cut the file on a full disk and still reported success).
bool ApplyAndVerify(const std::string& copy, const std::vector<SettingsUpdate::Change>& changes) {
    DropProfileCache(copy);
    ProfileView expected = ReadView(copy);
    for (const SettingsUpdate::Change& change : changes)
        if (!Apply(copy, change, expected)) return false;
    DropProfileCache(copy);
    return ReadView(copy) == expected;
}

bool HasWrite(const std::vector<SettingsUpdate::Change>& changes) {
    for (const SettingsUpdate::Change& change : changes)
        if (change.kind == SettingsUpdate::ChangeKind::kWrite) return true;
    return false;
}

// True when a write holds a character the 8-bit file cannot: the profile functions
// would store a '?' or a look-alike letter in its place.
bool NeedsUtf16(const std::vector<SettingsUpdate::Change>& changes) {
    for (const SettingsUpdate::Change& change : changes)
        if (change.kind == SettingsUpdate::ChangeKind::kWrite &&
            !(base::FitsAnsiCodePage(base::Widen(change.section)) && base::FitsAnsiCodePage(base::Widen(change.key)) &&
              base::FitsAnsiCodePage(base::Widen(change.value))))
            return true;
    return false;
}

bool WriteAll(HANDLE file, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD part = size > kCopyChunk ? kCopyChunk : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, bytes, part, &written, nullptr) || written != part) return false;
        bytes += part;
        size -= part;
    }
    return true;
}

// The whole of an open file from where it stands.
bool ReadAll(HANDLE file, std::string& bytes) {
    std::vector<char> chunk(kCopyChunk);
    for (DWORD read = 0;;) {
        if (!ReadFile(file, chunk.data(), kCopyChunk, &read, nullptr)) return false;
        if (read == 0) return true;
        bytes.append(chunk.data(), read);
    }
}

bool StartsUtf16(const std::string& bytes) {
    return bytes.compare(0, sizeof kUtf16Mark, kUtf16Mark, sizeof kUtf16Mark) == 0;
}

// The same text in UTF-16 with a byte-order mark, written from the file's start.
bool WriteAsUtf16(HANDLE file, const std::string& ansiBytes) {
    const std::wstring text = base::WidenAnsi(ansiBytes);
    return WriteAll(file, kUtf16Mark, sizeof kUtf16Mark) && WriteAll(file, text.data(), text.size() * sizeof(wchar_t));
}

// Turns the settings file itself (created when missing) into UTF-16 with a byte-order
// mark, the same text, unless it is in that form already: the in-place counterpart of
// the copy's conversion.
bool TurnIntoUtf16InPlace(const std::string& path) {
    base::FileHandle file;
    if (!base::RetryWhileFileBusy([&] {
            file.Reset(CreateFileW(base::WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            return file.Valid();
        }))
        return false;
    std::string bytes;
    if (!ReadAll(file.Get(), bytes)) return false;
    if (StartsUtf16(bytes)) return true;
    const LARGE_INTEGER start{};
    return SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) && WriteAsUtf16(file.Get(), bytes) &&
           SetEndOfFile(file.Get()) && FlushFileBuffers(file.Get());
}

// What became of making the working copy.
enum class CopyOutcome {
    kMade,
    // The system refused to create a file beside the settings file: the folder lets
    // its user change the file but not add one (a copy under Program Files made
    // writable for its user). A name taken (a folder by the copy's name) is a failure.
    kRefusedBeside,
    kFailed,
};

// The temporary file beside the settings file that the changes are made on. Removed
// when it goes, unless it has been moved into the settings file's place; a file this
// object did not create (another's file by that name, a folder) is never removed.
class WorkingCopy {
public:
    explicit WorkingCopy(std::string path) : path_(std::move(path)) {}
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;
    ~WorkingCopy() {
        if (!created_) return;
        DropProfileCache(path_);
        DeleteFileW(base::WidePath(path_).c_str());
    }

    const std::string& Path() const { return path_; }

    // Creates the copy with the bytes of `original`, or empty when `original` is
    // missing. Nobody may write the original while it is read: a writer elsewhere
    // fails the copy instead of handing it half a file.
    // With `utf16`, an 8-bit original (or none) becomes UTF-16 with a byte-order mark
    // instead, the same text: the profile functions then keep the file in that form,
    // and this and every later update write any character into it. An original that
    // is UTF-16 already is copied as it is.
    CopyOutcome CopyFrom(const std::string& original, bool originalExists, bool utf16) {
        base::FileHandle source;
        if (originalExists && !base::RetryWhileFileBusy([&] {
                source.Reset(CreateFileW(base::WidePath(original).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
                return source.Valid();
            }))
            return CopyOutcome::kFailed;
        base::FileHandle target(CreateFileW(base::WidePath(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!target) {
            // Refused while nothing holds the name: the folder takes no new files.
            const bool refused = GetLastError() == ERROR_ACCESS_DENIED &&
                                 GetFileAttributesW(base::WidePath(path_).c_str()) == INVALID_FILE_ATTRIBUTES;
            return refused ? CopyOutcome::kRefusedBeside : CopyOutcome::kFailed;
        }
        created_ = true;
        std::string bytes;
        std::vector<char> chunk(kCopyChunk);
        for (DWORD read = 0; source;) {
            if (!ReadFile(source.Get(), chunk.data(), kCopyChunk, &read, nullptr)) return CopyOutcome::kFailed;
            if (read == 0) break;
            if (utf16) {
                bytes.append(chunk.data(), read);  // converted once whole: a character may span two reads
            } else if (!WriteAll(target.Get(), chunk.data(), read)) {
                return CopyOutcome::kFailed;
            }
        }
        if (!utf16) return CopyOutcome::kMade;
        const bool written = StartsUtf16(bytes) ? WriteAll(target.Get(), bytes.data(), bytes.size())  // UTF-16 already
                                                : WriteAsUtf16(target.Get(), bytes);
        return written ? CopyOutcome::kMade : CopyOutcome::kFailed;
    }

    // The profile functions leave their writes to the system's cache; the rename
    // below must not reach the disk before the bytes it names.
    bool FlushToDisk() const {
        base::FileHandle file(CreateFileW(base::WidePath(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        return file && FlushFileBuffers(file.Get());
    }

    // Whoever reads the settings file sees either the old file or the new one, never
    // a part; the file keeps its access rules, owner, attributes and creation time.
    // Fails while another program holds the file open (without sharing its deletion)
    // longer than the retries wait. Should the system have moved the old file away
    // without moving the copy in, the copy stays: it is all that is left of the
    // settings.
    bool MoveOver(const std::string& target) {
        if (base::ReplaceKeepingIdentity(base::WidePath(target), base::WidePath(path_))) {
            created_ = false;
            return true;
        }
        const DWORD error = GetLastError();
        if (GetFileAttributesW(base::WidePath(target).c_str()) == INVALID_FILE_ATTRIBUTES) created_ = false;
        SetLastError(error);
        return false;
    }

private:
    std::string path_;
    bool created_ = false;
};

}  // namespace

SettingsUpdate::SettingsUpdate(std::string path) : path_(std::move(path)) {}

void SettingsUpdate::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    changes_.push_back({ChangeKind::kWrite, section, key, value});
}

void SettingsUpdate::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void SettingsUpdate::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void SettingsUpdate::DeleteKey(const std::string& section, const std::string& key) {
    changes_.push_back({ChangeKind::kDeleteKey, section, key, {}});
}

void SettingsUpdate::DeleteSection(const std::string& section) {
    changes_.push_back({ChangeKind::kDeleteSection, section, {}, {}});
}

void SettingsUpdate::Commit() {
    const std::vector<Change> changes = std::exchange(changes_, {});
    if (changes.empty()) return;
    DropProfileCache(path_);

    const DWORD attributes = GetFileAttributesW(base::WidePath(path_).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) throw ProfileWriteError(path_);  // no folder, no access
    // Windows refuses to rename over a read-only file, Wine running as root does not:
    // the check keeps a file the user marked read-only as it is on both.
    if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        throw ProfileWriteError(path_);
    // Deleting from a file that is not there changes nothing, and the key-by-key
    // deletions would not have created it.
    if (!exists && !HasWrite(changes)) return;

    const bool utf16 = NeedsUtf16(changes);
    WorkingCopy copy(path_ + kCopySuffix);
    switch (copy.CopyFrom(path_, exists, utf16)) {
    case CopyOutcome::kMade:
        if (!ApplyAndVerify(copy.Path(), changes) || !copy.FlushToDisk() || !copy.MoveOver(path_))
            throw ProfileWriteError(path_);
        break;
    case CopyOutcome::kRefusedBeside:
        // No copy can be made: the file is changed where it is, key by key, as the
        // profile functions always wrote it, and read back all the same.
        if ((utf16 && !TurnIntoUtf16InPlace(path_)) || !ApplyAndVerify(path_, changes)) throw ProfileWriteError(path_);
        break;
    case CopyOutcome::kFailed: throw ProfileWriteError(path_);
    }
    DropProfileCache(path_);
}

}  // namespace settings
