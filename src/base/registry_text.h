// Texts in the registry, through the wide functions: whatever the characters, the
// value holds them as they are. Program text is UTF-8 on this side.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace base {

// Writes name = text as REG_SZ, the terminating zero counted in the byte count, under
// the open key. True when written.
bool WriteRegistryText(HKEY key, const char* name, const std::string& text);

struct RegistryText {
    DWORD type = REG_NONE;
    std::string text;
};

// A value of the open key as text: a REG_DWORD as its decimal, anything else up to
// its first zero. Read whole however long; nothing when it cannot be read.
std::optional<RegistryText> ReadRegistryText(HKEY key, const char* name);

// Removes the value from the open key; a missing value is no failure.
void DeleteRegistryValue(HKEY key, const char* name);

}  // namespace base
