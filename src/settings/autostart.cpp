#include "settings/autostart.h"

#include <vector>

#include "base/handles.h"

namespace settings {
namespace {
// Beyond the longest path the system knows (32,767 characters): stop asking.
constexpr DWORD kMaxCapacity = 65536;
}  // namespace

std::string ModuleFileName(HMODULE module, DWORD initialCapacity) {
    DWORD capacity = initialCapacity > 0 ? initialCapacity : 1;
    while (capacity <= kMaxCapacity) {
        std::vector<char> buffer(capacity);
        DWORD length = GetModuleFileNameA(module, buffer.data(), capacity);
        if (length == 0) return {};
        // A path that fills the buffer may have been cut.
        if (length < capacity) return std::string(buffer.data(), length);
        capacity *= 2;
    }
    return {};
}

std::string AutostartCommand(const std::string& executablePath) { return "\"" + executablePath + "\""; }

bool WriteAutostartValue(HKEY root, const std::string& command) {
    base::RegistryKey key;
    char emptyClass[] = "";
    if (RegCreateKeyExA(root, kRunKey, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        key.Receive(), nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExA(key.Get(), kAutostartValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS;
}

void DeleteAutostartValue(HKEY root) {
    base::RegistryKey key;
    if (RegOpenKeyExA(root, kRunKey, 0, KEY_SET_VALUE, key.Receive()) != ERROR_SUCCESS) return;
    RegDeleteValueA(key.Get(), kAutostartValue);
}

void EnterAutostart(const AutostartRoots& roots) {
    std::string path = ModuleFileName();
    if (path.empty()) return;
    std::string command = AutostartCommand(path);
    if (!WriteAutostartValue(roots.machine, command)) WriteAutostartValue(roots.user, command);
}

void RemoveAutostart(const AutostartRoots& roots) {
    DeleteAutostartValue(roots.machine);
    DeleteAutostartValue(roots.user);
}

}  // namespace settings
