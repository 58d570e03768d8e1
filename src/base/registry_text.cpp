#include "base/registry_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/text.h"

namespace base {

bool WriteRegistryText(HKEY key, const char* name, const std::string& text) {
    const std::wstring value = Widen(text);
    return RegSetValueExW(key, Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::optional<RegistryText> ReadRegistryText(HKEY key, const char* name) {
    const std::wstring wideName = Widen(name);
    std::vector<BYTE> data(MAX_PATH * sizeof(wchar_t));
    DWORD type = REG_NONE;
    for (;;) {
        DWORD size = static_cast<DWORD>(data.size());
        const LONG result = RegQueryValueExW(key, wideName.c_str(), nullptr, &type, data.data(), &size);
        if (result == ERROR_MORE_DATA) {
            // Asked again with the size the system names (or twice the last one, should it name none larger).
            data.resize(std::max<std::size_t>(size, data.size() * 2));
            continue;
        }
        if (result != ERROR_SUCCESS) return std::nullopt;
        data.resize(std::min<std::size_t>(size, data.size()));
        break;
    }
    if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        return RegistryText{type, std::to_string(number)};
    }
    // The stored bytes need not end in a zero, nor be a whole number of characters.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    text.resize(std::min(text.size(), text.find(L'\0')));
    return RegistryText{type, Narrow(text)};
}

void DeleteRegistryValue(HKEY key, const char* name) { RegDeleteValueW(key, Widen(name).c_str()); }

}  // namespace base
