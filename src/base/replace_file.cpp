#include "base/replace_file.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <vector>

#include "base/busy_file.h"
#include "base/handles.h"

namespace base {
namespace {

// The attributes that say what a file is to its user and the shell; the archive bit
// is the new contents' own, the read-only bit stops a replace before it starts.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr SECURITY_INFORMATION kKeptSecurity = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// What a file is apart from its contents.
struct Identity {
    DWORD attributes = 0;
    FILETIME created{};
    std::vector<BYTE> security;  // self-relative: owner and DACL; empty when unreadable
};

std::vector<BYTE> SecurityOf(const std::wstring& path) {
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), kKeptSecurity, nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<BYTE> security(needed);
    if (!GetFileSecurityW(path.c_str(), kKeptSecurity, security.data(), needed, &needed)) return {};
    return security;
}

std::optional<Identity> IdentityOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return Identity{data.dwFileAttributes, data.ftCreationTime, SecurityOf(path)};
}

PSID OwnerOf(const std::vector<BYTE>& security) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (security.empty() || !GetSecurityDescriptorOwner(const_cast<BYTE*>(security.data()), &owner, &defaulted))
        return nullptr;
    return owner;
}

// The DACL's bytes and whether it is protected from the folder's inherited rules;
// nothing for a descriptor without one.
std::optional<std::vector<BYTE>> DaclOf(const std::vector<BYTE>& security) {
    if (security.empty()) return std::nullopt;
    auto* descriptor = const_cast<BYTE*>(security.data());
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
        !GetSecurityDescriptorControl(descriptor, &control, &revision))
        return std::nullopt;
    std::vector<BYTE> bytes(1, (control & SE_DACL_PROTECTED) ? 1 : 0);
    if (dacl) bytes.insert(bytes.end(), reinterpret_cast<BYTE*>(dacl), reinterpret_cast<BYTE*>(dacl) + dacl->AclSize);
    return bytes;
}

// Puts back what the replace did not keep of the old file. Each part on its own and
// silently: the contents are in place, and a part the system refuses (an owner other
// than the caller, without the privilege to set it) is no reason to fail the save.
void KeepIdentity(const std::wstring& path, const Identity& old) {
    const std::optional<Identity> now = IdentityOf(path);
    if (!now) return;
    if (const DWORD missing = old.attributes & kKeptAttributes & ~now->attributes)
        SetFileAttributesW(path.c_str(), now->attributes | missing);
    if (CompareFileTime(&old.created, &now->created) != 0) {
        const FileHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        if (file) SetFileTime(file.Get(), &old.created, nullptr, nullptr);
    }
    auto* descriptor = const_cast<BYTE*>(old.security.data());
    const std::optional<std::vector<BYTE>> oldDacl = DaclOf(old.security);
    if (oldDacl && oldDacl != DaclOf(now->security)) {
        const SECURITY_INFORMATION protection =
            oldDacl->front() ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
        SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION | protection, descriptor);
    }
    const PSID oldOwner = OwnerOf(old.security), newOwner = OwnerOf(now->security);
    if (oldOwner && newOwner && !EqualSid(oldOwner, newOwner))
        SetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION, descriptor);
}

bool MoveIntoPlace(const std::wstring& target, const std::wstring& replacement) {
    return RetryWhileFileBusy([&] {
        return MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
               0;
    });
}

// Whether the target could be deleted now, as the replace must: a program holding it
// open without sharing its deletion makes it wait. Asked first, because Wine's
// replace leaves a file of its own in the folder each time it meets such a holder.
bool Deletable(const std::wstring& target) {
    const FileHandle file(CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    return file.Valid();
}

}  // namespace

bool ReplaceKeepingIdentity(const std::wstring& target, const std::wstring& replacement) {
    const std::optional<Identity> old = IdentityOf(target);
    if (!old) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
        return MoveIntoPlace(target, replacement);
    }
    bool gone = false;  // the target was moved away and the replacement could not follow
    const bool replaced = RetryWhileFileBusy([&] {
        if (!Deletable(target)) return false;
        if (ReplaceFileW(target.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr)) return true;
        gone = GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
        if (gone) SetLastError(ERROR_SUCCESS);  // not worth a wait: nothing holds the target any more
        return false;
    });
    if (gone) return MoveIntoPlace(target, replacement);
    if (!replaced) return false;
    KeepIdentity(target, *old);
    return true;
}

}  // namespace base
