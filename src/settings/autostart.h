// The autostart entry: a value under the system's Run key, which starts the program
// when a user logs on. The machine-wide key comes first; a user who may not write it
// gets the entry under the per-user key, which the system reads at that user's logon.
// Nothing here reports a failure: the entry is best effort.
#pragma once

#include <windows.h>

#include <string>

namespace settings {

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kAutostartValue = "orbelin";

// The full path of a module's file (null: the running executable) however long it is:
// asks again with a larger buffer while the answer fills the buffer to its end.
// Empty when the system gives no path.
std::string ModuleFileName(HMODULE module = nullptr, DWORD initialCapacity = MAX_PATH);

// The Run value's text for an executable: its path in double quotes, so that a path
// with blanks cannot be read as a shorter program's path followed by arguments.
std::string AutostartCommand(const std::string& executablePath);

// Writes kAutostartValue = command, REG_SZ with its terminating zero, under
// root\kRunKey; the key is created or opened for setting values only. True when written.
bool WriteAutostartValue(HKEY root, const std::string& command);
// Deletes kAutostartValue under root\kRunKey. A missing key or value is no failure.
void DeleteAutostartValue(HKEY root);

// The two roots the entry may live under.
struct AutostartRoots {
    HKEY machine = HKEY_LOCAL_MACHINE;
    HKEY user = HKEY_CURRENT_USER;
};

// Enters the running executable under the machine root, or under the user root when
// the machine root cannot be written. Writes nothing when the path is unknown.
void EnterAutostart(const AutostartRoots& roots = {});
// Removes the entry from both roots.
void RemoveAutostart(const AutostartRoots& roots = {});

}  // namespace settings
