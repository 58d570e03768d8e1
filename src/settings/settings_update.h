// The changes one handler makes to the settings file, stored whole or not at all.
// The file is not rewritten in place while a copy can be made beside it: a full disk,
// a crash or a power cut while the system writes it would leave it cut short, and a
// cut settings.ini loses the user's settings for good.
#pragma once

#include <string>
#include <vector>

#include "settings/ini_file.h"

namespace settings {

// Collects writes and deletions of keys; Commit stores them all at once.
//
// Commit copies the file (when there is one) to a temporary file beside it, makes the
// changes there in the order they were given with the same private-profile functions
// the key-by-key writes use (so the bytes are exactly those the system writes:
// Windows-1251, CRLF, the same layout), drops the system's profile cache for the copy,
// reads the copy back and checks every section, key and value against what the
// changes should have made of the old file, flushes the copy to the disk and finally
// puts it in the file's place in one step (base::ReplaceKeepingIdentity), so the file
// keeps its access rules, owner, attributes and creation time. Any failure on the way
// removes the temporary file, leaves the old file byte for byte as it was and throws
// ProfileWriteError ("Unable to write to <path>"). A file that does not exist yet is
// created the same way; deletions alone never create it. A file marked read-only is
// never replaced.
//
// Where the system refuses to create the copy (a folder its user may not add files
// to, holding a settings.ini made writable for that user), the changes are made on
// the file itself with the same profile functions, in the same order, and the file
// is read back and checked the same way; a mismatch throws ProfileWriteError, and the
// file then holds what the writes left in it, as key-by-key writes would.
//
// The file stays in the system's 8-bit code page (Windows-1251) as long as every
// section, key and value written fits it. An update with a text the code page lacks
// (a folder named in another alphabet) turns the copy into UTF-16 with a byte-order
// mark first, which the profile functions read and write natively; the file keeps
// that form from then on. So no character is ever stored as '?', and the check of
// the copy would catch one.
//
// Section and key names match without regard to case, as in IniFile.
class SettingsUpdate {
public:
    explicit SettingsUpdate(std::string path);
    SettingsUpdate(const SettingsUpdate&) = delete;
    SettingsUpdate& operator=(const SettingsUpdate&) = delete;

    const std::string& FileName() const { return path_; }

    // The key's value becomes the text: replaced in place, or the key (and its
    // section) appended when missing.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Decimal text.
    void WriteInteger(const std::string& section, const std::string& key, int value);
    // "1" when on, "0" when off.
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // Removes the key's line (every line of it, should the file hold it twice). A
    // missing key or section is no failure.
    void DeleteKey(const std::string& section, const std::string& key);
    // Removes the section with all its keys. A missing section is no failure.
    void DeleteSection(const std::string& section);

    // True while no change has been collected since the last Commit.
    bool Empty() const { return changes_.empty(); }

    // Stores every change collected, then forgets them (also when it throws), so the
    // object can collect the next update. Nothing collected: touches nothing.
    // Throws ProfileWriteError; the file then holds exactly what it held before.
    void Commit();

    enum class ChangeKind { kWrite, kDeleteKey, kDeleteSection };
    struct Change {
        ChangeKind kind;
        std::string section;
        std::string key;    // empty for kDeleteSection
        std::string value;  // kWrite only
    };

private:
    std::string path_;
    std::vector<Change> changes_;
};

}  // namespace settings
