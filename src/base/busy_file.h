// Waiting out a program that holds a file for a moment.
#pragma once

#include <windows.h>

namespace base {

// Virus scanners, indexers, backup and sync tools, and the shell reading a new
// wallpaper, open a file for a moment: a replace or an open that meets one of them
// tries again for up to half a second before it counts as failed.
inline constexpr int kBusyFileRetries = 10;
inline constexpr DWORD kBusyFileRetryMilliseconds = 50;

// Runs the attempt (true: done) until it is done, fails for another reason than
// someone else holding the file, or the retries are spent. The attempt leaves the
// system's error code of its failure for GetLastError.
template <class Attempt>
bool RetryWhileFileBusy(Attempt attempt) {
    for (int retry = 0;; ++retry) {
        if (attempt()) return true;
        const DWORD error = GetLastError();
        // ReplaceFileW reports a holder of the file it replaces as a file it could not remove.
        const bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
        if (!busy || retry == kBusyFileRetries) return false;
        Sleep(kBusyFileRetryMilliseconds);
    }
}

}  // namespace base
