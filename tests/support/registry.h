// Registry values as tests see them, through the system's own calls (none of the
// program's registry code): read, written and deleted under a root that is a
// predefined key or any open one. Key and value names are program text (UTF-8).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// A stored value: its type and its bytes, exactly as the registry hands them out.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> bytes;

    bool operator==(const RegistryValue&) const = default;
};
// For test messages: the type and the bytes in hex.
void PrintTo(const RegistryValue& value, std::ostream* out);

// root\key's value as an 8-bit reader gets it (texts in the system's code page);
// nothing when the key or the value is absent.
std::optional<RegistryValue> ReadRegistryValue(HKEY root, const std::string& key, const std::string& name);
// Every value of root\key by name, each as an 8-bit reader gets it; empty when the
// key is absent.
std::map<std::string, RegistryValue> ReadRegistryValues(HKEY root, const std::string& key);
// root\key's value as the wide functions read it (texts in UTF-16); nothing when the
// key or the value is absent.
std::optional<RegistryValue> ReadWideRegistryValue(HKEY root, const std::string& key, const std::string& name);

// A REG_SZ value of the text and its terminating zero, in the bytes an 8-bit reader
// gets (the text in the system's code page).
RegistryValue TextValue(const std::string& text);
// A REG_SZ value of the text and its terminating zero as a wide reader gets it: the
// text in UTF-16, little-endian.
RegistryValue WideTextValue(const std::string& text);

// Stores the value through the 8-bit functions (a REG_SZ's bytes are taken in the
// system's code page), making the key if there is none. A value that cannot be
// stored fails the running test.
void WriteRegistryValue(HKEY root, const std::string& key, const std::string& name, const RegistryValue& value);
// Removes the value; a key or value that is not there is no failure.
void DeleteRegistryValue(HKEY root, const std::string& key, const std::string& name);

}  // namespace testing_support
