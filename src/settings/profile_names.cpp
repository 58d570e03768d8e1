/*
 * Finds how a section or key name is actually spelled in a profile file, so that non-ASCII names
 * match without regard to case. ASCII names are returned unchanged. Others are upper-cased with
 * CharUpperBuffW and compared with the names ReadNames lists from the file, and the first match's
 * spelling is used. Keys are resolved inside the section as already resolved.
 */
#include "settings/profile_names.h"

#include <windows.h>

#include "base/text.h"

namespace settings {

namespace {

bool IsAscii(const std::string& name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    return true;
}

std::string StoredSpelling(const std::string& path, const std::string& name, const std::string* section) {
    if (IsAscii(name)) return name;
    // Both sides go through Upper, so "путь" finds a stored "Путь".
    const std::string wanted = Upper(name);
    for (const std::string& stored : ReadNames(path, section))
        if (Upper(stored) == wanted) return stored;
    // No stored name matches, so the name is used as given.
    return name;
}

}  // namespace

// A buffer the list does not fit is reported by a length of its size minus two; it is
// grown then.
std::vector<std::string> ReadNames(const std::string& path, const std::string* section) {
    const std::wstring widePath = base::Widen(path);
    const std::wstring wideSection = section ? base::Widen(*section) : std::wstring();
    std::vector<wchar_t> buffer(1024);
    DWORD length = 0;
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        length =
            section ? GetPrivateProfileStringW(wideSection.c_str(), nullptr, L"", buffer.data(), size, widePath.c_str())
                    : GetPrivateProfileSectionNamesW(buffer.data(), size, widePath.c_str());
        // The loop stops once the list fits or the buffer has reached 16M characters. A
        // 1024-character buffer that returns 1022 is doubled to 2048 and read again.
        if (length + 2 < size || size >= (1u << 24)) break;
        buffer.resize(static_cast<std::size_t>(size) * 2);
    }
    std::vector<std::string> names;
    // The list is names each ended by a null. A length of 0 yields no names.
    for (std::size_t start = 0; start < length;) {
        std::size_t end = start;
        while (end < length && buffer[end] != L'\0') ++end;
        names.push_back(base::Narrow(std::wstring_view(buffer.data() + start, end - start)));
        start = end + 1;
    }
    return names;
}

std::string Upper(std::string name) {
    if (IsAscii(name)) {
        // ASCII names are upper-cased directly, without the round trip through UTF-16.
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return name;
    }
    std::wstring wide = base::Widen(name);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return base::Narrow(wide);
}

ProfileNames ResolveNames(const std::string& path, const std::string& section, const std::string& key) {
    ProfileNames names{ResolveSection(path, section), key};
    // The key is looked up under the section's stored spelling, so the section must be resolved
    // first.
    names.key = StoredSpelling(path, key, &names.section);
    return names;
}

std::string ResolveSection(const std::string& path, const std::string& section) {
    return StoredSpelling(path, section, nullptr);
}

}  // namespace settings
