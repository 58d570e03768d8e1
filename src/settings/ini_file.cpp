/*
 * Implements IniFile over the Win32 private-profile functions. Each read first resolves the
 * section and key to the spelling the file already uses, then fetches the text. Every number or
 * flag is that text passed through StrToInt, except the text-is-"1" flags, which compare the text
 * directly. Each single write builds a one-key SettingsUpdate and commits it at once.
 */
#include "settings/ini_file.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "base/system_paths.h"
#include "base/text.h"
#include "settings/conversion.h"
#include "settings/profile_names.h"
#include "settings/settings_update.h"

namespace settings {

namespace {

constexpr DWORD kReadBufferSize = 2048;

}  // namespace

std::string SettingsFilePath() { return base::ExecutableFolder() + "settings.ini"; }

IniFile SettingsFile() { return IniFile(SettingsFilePath()); }

ProfileWriteError::ProfileWriteError(const std::string& path) : base::Error("Unable to write to " + path) {}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile::~IniFile() {
    // Only the file name given: the system writes out and forgets what it cached.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, base::Widen(path_).c_str());
}

std::string IniFile::ReadString(const std::string& section, const std::string& key) const {
    // Names are resolved first so that a non-ASCII section or key matches the file's own spelling
    // regardless of case.
    const ProfileNames names = ResolveNames(path_, section, key);
    wchar_t buffer[kReadBufferSize];
    const DWORD length = GetPrivateProfileStringW(base::Widen(names.section).c_str(), base::Widen(names.key).c_str(),
                                                  L"", buffer, kReadBufferSize, base::Widen(path_).c_str());
    // A value too long for the buffer comes back cut to size minus one. The clamp keeps the view
    // inside the buffer: a 3000-character value yields its first 2047 characters.
    return base::Narrow(std::wstring_view(buffer, length < kReadBufferSize ? length : kReadBufferSize - 1));
}

int IniFile::ReadInteger(const std::string& section, const std::string& key) const {
    return StrToInt(ReadString(section, key));
}

bool IniFile::ReadOnWhenNotZero(const std::string& section, const std::string& key) const {
    return ReadInteger(section, key) != 0;
}

bool IniFile::ReadOnWhenOne(const std::string& section, const std::string& key) const {
    return ReadInteger(section, key) == 1;
}

bool IniFile::ReadOnWhenTextIsOne(const std::string& section, const std::string& key) const {
    // No StrToInt here. " 1" or "01" is off by this rule, while ReadOnWhenOne takes both as on.
    return ReadString(section, key) == "1";
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    SettingsUpdate update(path_);
    update.WriteString(section, key, value);
    update.Commit();
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    // Through IntToStr, so -5 is stored as "-5" and 0x10 as "16".
    WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

}  // namespace settings
