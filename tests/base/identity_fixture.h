// What a file is apart from its contents, for the tests of the replace: given to a
// file, and read back to see what a save kept.
#pragma once

#include <windows.h>
#include <sddl.h>

#include <string>

#include "base/handles.h"
#include "base/text.h"

namespace testing_support {

// The parts of a file's identity the tests can see: the attributes a user gives a
// file, its creation time, and its owner and DACL as SDDL text.
struct FileIdentity {
    DWORD attributes = 0;
    FILETIME created{};
    std::string owner;
    std::string dacl;

    bool SameCreation(const FileIdentity& other) const { return CompareFileTime(&created, &other.created) == 0; }
};

inline constexpr DWORD kUserAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

inline std::string SecurityText(const std::string& path, SECURITY_INFORMATION part) {
    const std::wstring wide = base::Widen(path);
    DWORD needed = 0;
    GetFileSecurityW(wide.c_str(), part, nullptr, 0, &needed);
    if (needed == 0) return {};
    std::string descriptor(needed, '\0');
    if (!GetFileSecurityW(wide.c_str(), part, descriptor.data(), needed, &needed)) return {};
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1, part, &text, nullptr))
        return {};
    const std::string result = base::Narrow(text);
    LocalFree(text);
    return result;
}

inline FileIdentity IdentityOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FileIdentity identity;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return identity;
    identity.attributes = data.dwFileAttributes & kUserAttributes;
    identity.created = data.ftCreationTime;
    identity.owner = SecurityText(path, OWNER_SECURITY_INFORMATION);
    identity.dacl = SecurityText(path, DACL_SECURITY_INFORMATION);
    return identity;
}

inline bool SetSecurity(const std::string& path, const wchar_t* sddl, SECURITY_INFORMATION part) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const bool set = SetFileSecurityW(base::Widen(path).c_str(), part, descriptor) != 0;
    LocalFree(descriptor);
    return set;
}

// An access list of the file's own, not the folder's inherited one: protected, with
// everyone allowed everything (so the test can still write and remove it).
inline constexpr const wchar_t* kOwnDacl = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;WD)";

// Gives the file what a new file beside it would not have: the hidden attribute
// (unless told not to), its own access list and a creation time in 2001. Returns the
// identity it then has.
inline FileIdentity GiveOwnIdentity(const std::string& path, bool hidden = true) {
    if (hidden) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetSecurity(path, kOwnDacl, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION);
    const SYSTEMTIME someDay{2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME created{};
    SystemTimeToFileTime(&someDay, &created);
    {
        const base::FileHandle file(
            CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (file) SetFileTime(file.Get(), &created, nullptr, nullptr);
    }
    return IdentityOf(path);
}

// Whether the file system keeps a creation time given to a file (Wine keeps none: a
// file's creation time there is the host's, and setting it changes nothing).
inline bool KeepsGivenCreationTime(const FileIdentity& given) {
    SYSTEMTIME time{};
    return FileTimeToSystemTime(&given.created, &time) && time.wYear == 2001;
}

}  // namespace testing_support
