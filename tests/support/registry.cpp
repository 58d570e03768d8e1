/*
 * Reads, writes and deletes registry values through the system's own functions. Each reader opens
 * the key for querying only, then fetches a value with two calls: one for its size and one for its
 * bytes. The 8-bit readers go through the A functions, so texts arrive in the code page. The wide
 * reader uses the W functions. The writer creates the key if needed and reports any failure to the
 * running test. The helpers that build expected values produce the same byte layouts, for
 * comparison with ==.
 */
#include "registry.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/handles.h"
#include "base/text.h"
#include "test_support.h"

namespace testing_support {
namespace {

// root\key opened for reading; empty when it cannot be opened.
base::RegistryKey OpenForReading(HKEY root, const std::string& key) {
    HKEY opened = nullptr;
    // KEY_QUERY_VALUE is enough for both querying and enumerating values; an empty RegistryKey
    // tells the caller that the key is absent.
    if (RegOpenKeyExW(root, base::Widen(key).c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return {};
    return base::RegistryKey(opened);
}

// One value through a RegQueryValueEx call: asked once for the size, once for the
// bytes.
using ValueQuery = std::function<LONG(DWORD* type, BYTE* data, DWORD* size)>;

std::optional<RegistryValue> Query(const ValueQuery& query) {
    RegistryValue value;
    DWORD size = 0;
    // With no data buffer, the call only reports the type and the size; an absent value fails
    // here.
    if (query(&value.type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    value.bytes.resize(size);
    if (query(&value.type, value.bytes.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    // The second call can report fewer bytes than the first asked for, so the vector is trimmed to
    // that count.
    value.bytes.resize(size);
    return value;
}

// The value of an open key as an 8-bit reader gets it.
std::optional<RegistryValue> QueryNarrow(HKEY key, const std::string& name) {
    const std::string ansiName = Ansi(name);
    return Query([&](DWORD* type, BYTE* data, DWORD* size) {
        // The A function hands REG_SZ data out in the code page, which is what "as an 8-bit reader
        // gets it" means.
        return RegQueryValueExA(key, ansiName.c_str(), nullptr, type, data, size);
    });
}

}  // namespace

void PrintTo(const RegistryValue& value, std::ostream* out) {
    static const char digits[] = "0123456789ABCDEF";
    *out << "type " << value.type << ", bytes";
    // Each byte becomes a space and two upper-case digits: 0x3C prints " 3C".
    for (std::uint8_t b : value.bytes) *out << ' ' << digits[b >> 4] << digits[b & 15];
}

std::optional<RegistryValue> ReadRegistryValue(HKEY root, const std::string& key, const std::string& name) {
    const base::RegistryKey opened = OpenForReading(root, key);
    if (!opened) return std::nullopt;
    return QueryNarrow(opened.Get(), name);
}

std::map<std::string, RegistryValue> ReadRegistryValues(HKEY root, const std::string& key) {
    std::map<std::string, RegistryValue> values;
    const base::RegistryKey opened = OpenForReading(root, key);
    if (!opened) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];  // the longest value name and its zero
        // In and out: the buffer's size in characters, then the name's length without its zero.
        DWORD length = 16384;
        // The loop stops at the first failure, including when no values are left.
        if (RegEnumValueW(opened.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::string text = base::Narrow(std::wstring_view(name, length));
        // Values that cannot be read back under the converted name are left out of the map.
        if (std::optional<RegistryValue> value = QueryNarrow(opened.Get(), text)) values[text] = *value;
    }
    return values;
}

std::optional<RegistryValue> ReadWideRegistryValue(HKEY root, const std::string& key, const std::string& name) {
    const base::RegistryKey opened = OpenForReading(root, key);
    if (!opened) return std::nullopt;
    const std::wstring wideName = base::Widen(name);
    return Query([&](DWORD* type, BYTE* data, DWORD* size) {
        return RegQueryValueExW(opened.Get(), wideName.c_str(), nullptr, type, data, size);
    });
}

RegistryValue TextValue(const std::string& text) {
    const std::string bytes = Ansi(text);
    RegistryValue value{REG_SZ, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    // The terminating zero that REG_SZ data carries.
    value.bytes.push_back(0);
    return value;
}

RegistryValue WideTextValue(const std::string& text) {
    RegistryValue value{REG_SZ, {}};
    for (wchar_t c : base::Widen(text)) {
        // Each UTF-16 unit is written low byte first: "A" becomes 41 00, and the terminator then
        // adds 00 00.
        value.bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        value.bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    value.bytes.insert(value.bytes.end(), {0, 0});
    return value;
}

void WriteRegistryValue(HKEY root, const std::string& key, const std::string& name, const RegistryValue& value) {
    base::RegistryKey opened;
    // Opens the key if it exists or creates it; only the right to set values is asked for.
    LONG result = RegCreateKeyExW(root, base::Widen(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  opened.Receive(), nullptr);
    if (result == ERROR_SUCCESS)
        result = RegSetValueExA(opened.Get(), Ansi(name).c_str(), 0, value.type, value.bytes.data(),
                                static_cast<DWORD>(value.bytes.size()));
    // A non-fatal failure: the test goes on, but it is marked as failed.
    if (result != ERROR_SUCCESS) ADD_FAILURE() << "cannot store " << key << "\\" << name << ": error " << result;
}

void DeleteRegistryValue(HKEY root, const std::string& key, const std::string& name) {
    // The result is ignored, so a missing key or value is no failure.
    RegDeleteKeyValueW(root, base::Widen(key).c_str(), base::Widen(name).c_str());
}

}  // namespace testing_support
