// What another program in the session can do to this one's named objects and what
// another account's process looks like from this one: a named mutex made first with
// a security descriptor of its maker's choosing, and a process nobody can open.
// Header only: the single-instance tests of both the window layer and the real
// program use it.
#pragma once

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "base/handles.h"

namespace testing_support {

// A named mutex made first by "another program", with the security descriptor given
// in the system's text form (null: none), held while the object lives.
class SquattedMutex {
public:
    SquattedMutex(const std::wstring& name, const wchar_t* descriptorText) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (descriptorText && !ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptorText, SDDL_REVISION_1,
                                                                                    &descriptor, nullptr))
            return;
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        mutex_.Reset(CreateMutexW(descriptor ? &attributes : nullptr, TRUE, name.c_str()));
        made_ = mutex_ && GetLastError() != ERROR_ALREADY_EXISTS;
        if (descriptor) LocalFree(descriptor);
    }
    // Made by this object, not found there.
    bool Holding() const { return made_; }

private:
    base::KernelObject mutex_;
    bool made_ = false;
};

// Whether a mutex of that name exists (one this process may not open counts).
inline bool NamedMutexExists(const std::wstring& name) {
    base::KernelObject mutex(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    return mutex || GetLastError() == ERROR_ACCESS_DENIED;
}

// This process's own access list replaced by an empty one while the object lives,
// and put back after: no process, this one included, can open it to read its token,
// as a process of another account usually cannot be opened.
class ProcessClosedToOthers {
public:
    ProcessClosedToOthers() {
        PACL dacl = nullptr;
        if (GetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &saved_) != ERROR_SUCCESS)
            return;
        savedDacl_ = dacl;
        ACL empty{};
        InitializeAcl(&empty, sizeof empty, ACL_REVISION);
        closed_ = SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &empty, nullptr) == ERROR_SUCCESS;
    }
    ~ProcessClosedToOthers() {
        if (closed_)
            SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            savedDacl_, nullptr);
        if (saved_) LocalFree(saved_);
    }
    ProcessClosedToOthers(const ProcessClosedToOthers&) = delete;
    ProcessClosedToOthers& operator=(const ProcessClosedToOthers&) = delete;
    // Whether the access list was replaced and the process can no longer be opened.
    bool Closed() const {
        base::KernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
        return closed_ && !process;
    }

private:
    PSECURITY_DESCRIPTOR saved_ = nullptr;
    PACL savedDacl_ = nullptr;
    bool closed_ = false;
};

}  // namespace testing_support
