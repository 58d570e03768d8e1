// Paths the system writes into a caller's buffer, fetched whole however long they are.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace base {

// Fills buffer (capacity characters) with the text and returns its length without the
// terminating zero; 0 when the system has none; capacity or more when the buffer was
// too small (the functions differ: some cut the text and return capacity, some return
// the size they need).
using TextQuery = std::function<DWORD(wchar_t* buffer, DWORD capacity)>;

// Asks, and while the answer does not fit, grows the buffer (at least doubled) and
// asks again, up to twice the longest path the system knows (32,767 characters).
// Empty when the system gives no text or it never fits.
std::string AskGrowing(const TextQuery& query, DWORD initialCapacity = MAX_PATH);

// The full path of a module's file (null: the running executable).
std::string ModuleFileName(HMODULE module = nullptr, DWORD initialCapacity = MAX_PATH);

// The running executable's folder, its path up to and including the last backslash,
// where the program keeps its files; empty when the system gives no path.
std::string ExecutableFolder();

// The Windows directory, without a final backslash unless it is a root ("C:\").
std::string WindowsDirectory();

}  // namespace base
