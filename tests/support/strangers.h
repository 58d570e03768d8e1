// What another program in the session can do to this one's named objects and what
// another account's process looks like from this one: a named mutex made first with
// a security descriptor of its maker's choosing, and a process nobody can open.
// Header only: the single-instance tests of both the window layer and the real
// program use it.
#pragma once

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/handles.h"

namespace testing_support {

// A named mutex made first by "another program", with the security descriptor given
// in the system's text form (null: none), and owned while the object lives by a thread
// of its own, as a program that holds a lock owns it (a mutex owned by the thread that
// waits on it would let that thread through).
class SquattedMutex {
public:
    SquattedMutex(const std::wstring& name, const wchar_t* descriptorText)
        : holder_([this, name, descriptorText] {
              PSECURITY_DESCRIPTOR descriptor = nullptr;
              if (descriptorText && !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                        descriptorText, SDDL_REVISION_1, &descriptor, nullptr)) {
                  state_ = kFailed;
                  return;
              }
              SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
              base::KernelObject mutex(CreateMutexW(descriptor ? &attributes : nullptr, TRUE, name.c_str()));
              const bool made = mutex && GetLastError() != ERROR_ALREADY_EXISTS;
              const base::LocalMemory descriptorOwner(descriptor);
              state_ = made ? kHolding : kFailed;
              while (!end_) Sleep(10);
          }) {
        while (state_ == kStarting) Sleep(1);
    }
    ~SquattedMutex() {
        end_ = true;
        holder_.join();
    }
    SquattedMutex(const SquattedMutex&) = delete;
    SquattedMutex& operator=(const SquattedMutex&) = delete;
    // Made by this object, not found there, and owned.
    bool Holding() const { return state_ == kHolding; }

private:
    static constexpr int kStarting = 0, kHolding = 1, kFailed = 2;
    std::atomic<int> state_{kStarting};
    std::atomic<bool> end_{false};
    std::thread holder_;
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
                            nullptr, saved_.Receive()) != ERROR_SUCCESS)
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
    }
    ProcessClosedToOthers(const ProcessClosedToOthers&) = delete;
    ProcessClosedToOthers& operator=(const ProcessClosedToOthers&) = delete;
    // Whether the access list was replaced and the process can no longer be opened.
    bool Closed() const {
        base::KernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
        return closed_ && !process;
    }

private:
    base::LocalMemory saved_;  // the descriptor savedDacl_ points into
    PACL savedDacl_ = nullptr;
    bool closed_ = false;
};

}  // namespace testing_support
