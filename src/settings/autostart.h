// The autostart entry: a value under the current user's Run key, which starts the
// program when that user logs on. Only the per-user key is written: the executable sits
// in a folder its users can write (its settings.ini lives beside it), so a machine-wide
// entry would let anyone who can write that folder run code in every user's logon,
// administrators' included, and one user's check box would change every account.
// Older versions wrote the machine-wide key; their entry is removed where the user may.
// Nothing here reports a failure: the entry is best effort.
#pragma once

#include <windows.h>

#include <string>

namespace settings {

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kAutostartValue = "orbelin";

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

// Enters the running executable under the user root only. Writes nothing when the
// path is unknown.
void EnterAutostart(const AutostartRoots& roots = {});
// Removes the entry from the user root, and from the machine root where the user may
// (a leftover of older versions), whatever it names.
void RemoveAutostart(const AutostartRoots& roots = {});
// For a settings window's first show with [autorun] on = 1: enters the running
// executable under the user root (EnterAutostart) and removes the machine root's entry
// where the user may, but only when it starts this executable: its text is the
// executable's path, quoted or bare (as the oldest versions wrote it), compared without
// regard to case. An entry of another copy of the program, elsewhere, stays.
void MoveAutostartToUser(const AutostartRoots& roots = {});

// True when a stored Run command starts the executable at the path: the path in
// double quotes or bare, without regard to case.
bool StartsExecutable(const std::string& command, const std::string& executablePath);

}  // namespace settings
