#include "settings/ini_file.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "settings/conversion.h"

namespace settings {

namespace {

constexpr DWORD kReadBufferSize = 2048;
// The longest path the system hands out, in characters, terminating zero included.
constexpr DWORD kLongestPath = 32768;

// The executable's full path. A path longer than MAX_PATH (a "\\?\" start, a deep
// folder) is fetched again into a larger buffer until it fits.
std::string ExecutablePath() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
        if (length == 0) return {};
        if (length < size || size >= kLongestPath) return std::string(buffer.data(), length);
        buffer.resize(static_cast<std::size_t>(size) * 2 > kLongestPath ? kLongestPath : size * 2);
    }
}

// A list of names separated by zeros, as the profile functions hand them out: every
// section name of the file (no section given) or every key name of one section. A buffer
// the list does not fit is reported by a length of its size minus two; it is grown then.
std::vector<std::string> ReadNames(const std::string& path, const std::string* section) {
    std::vector<char> buffer(1024);
    DWORD length = 0;
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        length = section ? GetPrivateProfileStringA(section->c_str(), nullptr, "", buffer.data(), size, path.c_str())
                         : GetPrivateProfileSectionNamesA(buffer.data(), size, path.c_str());
        if (length + 2 < size || size >= (1u << 24)) break;
        buffer.resize(static_cast<std::size_t>(size) * 2);
    }
    std::vector<std::string> names;
    for (std::size_t start = 0; start < length;) {
        std::size_t end = start;
        while (end < length && buffer[end] != '\0') ++end;
        names.emplace_back(buffer.data() + start, end - start);
        start = end + 1;
    }
    return names;
}

bool IsAscii(const std::string& name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    return true;
}

std::string Upper(std::string text) {
    if (!text.empty()) CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Section and key names match without regard to case. The system's profile functions
// fold ASCII letters themselves, but Wine's fold nothing else, so "[ПУТЬ]" would not
// find "[Путь]" and a write would add a second section. A name with a letter above
// ASCII is therefore looked up among the names the file holds and replaced by the
// file's own spelling; a name the file lacks is kept as given (a write appends it).
std::string StoredSpelling(const std::string& path, const std::string& name, const std::string* section) {
    if (IsAscii(name)) return name;
    const std::string wanted = Upper(name);
    for (const std::string& stored : ReadNames(path, section))
        if (stored.size() == name.size() && Upper(stored) == wanted) return stored;
    return name;
}

struct Names {
    std::string section;
    std::string key;
};

Names ResolveNames(const std::string& path, const std::string& section, const std::string& key) {
    Names names{StoredSpelling(path, section, nullptr), key};
    names.key = StoredSpelling(path, key, &names.section);
    return names;
}

}  // namespace

std::string SettingsFilePath() {
    const std::string exe = ExecutablePath();
    // Windows-1251 has no multi-byte characters, so a 0x5C byte is always a backslash.
    const std::size_t slash = exe.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    return folder + "settings.ini";
}

ProfileWriteError::ProfileWriteError(const std::string& path) : base::Error("Unable to write to " + path) {}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile::~IniFile() {
    // Only the file name given: the system writes out and forgets what it cached.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
}

std::string IniFile::ReadString(const std::string& section, const std::string& key) const {
    const Names names = ResolveNames(path_, section, key);
    char buffer[kReadBufferSize];
    const DWORD length = GetPrivateProfileStringA(names.section.c_str(), names.key.c_str(), "", buffer,
                                                  kReadBufferSize, path_.c_str());
    return std::string(buffer, length < kReadBufferSize ? length : kReadBufferSize - 1);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key) const {
    return StrToInt(ReadString(section, key));
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const Names names = ResolveNames(path_, section, key);
    if (!WritePrivateProfileStringA(names.section.c_str(), names.key.c_str(), value.c_str(), path_.c_str()))
        throw ProfileWriteError(path_);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

}  // namespace settings
