/*
 * Reads and writes the program's value under the Run key of a given registry root. EnterAutostart
 * writes the quoted module path under the user root, and RemoveAutostart deletes the value under
 * both roots. MoveAutostartToUser first enters the value under the user root. It then deletes the
 * machine root's value, but only when StartsExecutable finds that it names this executable. The
 * callers here ignore WriteAutostartValue's result.
 */
#include "settings/autostart.h"

#include <vector>

#include "base/handles.h"
#include "base/registry_text.h"
#include "base/system_paths.h"
#include "base/text.h"

namespace settings {
std::string AutostartCommand(const std::string& executablePath) { return "\"" + executablePath + "\""; }

bool WriteAutostartValue(HKEY root, const std::string& command) {
    base::RegistryKey key;
    // RegCreateKeyExW takes the class as a writable string, hence a local array rather than a
    // literal.
    wchar_t emptyClass[] = L"";
    if (RegCreateKeyExW(root, base::Widen(kRunKey).c_str(), 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, key.Receive(), nullptr) != ERROR_SUCCESS)
        return false;
    return base::WriteRegistryText(key.Get(), kAutostartValue, command);
}

void DeleteAutostartValue(HKEY root) {
    base::RegistryKey key;
    if (RegOpenKeyExW(root, base::Widen(kRunKey).c_str(), 0, KEY_SET_VALUE, key.Receive()) != ERROR_SUCCESS) return;
    base::DeleteRegistryValue(key.Get(), kAutostartValue);
}

bool StartsExecutable(const std::string& command, const std::string& executablePath) {
    if (executablePath.empty()) return false;
    // File names match without regard to case: an ordinal comparison of the wide
    // texts, as the file system compares them.
    const auto same = [](const std::string& a, const std::string& b) {
        const std::wstring wa = base::Widen(a), wb = base::Widen(b);
        // The comparison is ordinal with case ignored, so a quoted command and a path that differ
        // only in the case of their letters are taken as equal.
        return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                    TRUE) == CSTR_EQUAL;
    };
    return same(command, AutostartCommand(executablePath)) || same(command, executablePath);
}

void EnterAutostart(const AutostartRoots& roots) {
    const std::string path = base::ModuleFileName();
    if (path.empty()) return;
    WriteAutostartValue(roots.user, AutostartCommand(path));
}

void RemoveAutostart(const AutostartRoots& roots) {
    DeleteAutostartValue(roots.user);
    DeleteAutostartValue(roots.machine);
}

void MoveAutostartToUser(const AutostartRoots& roots) {
    EnterAutostart(roots);
    const std::string path = base::ModuleFileName();
    base::RegistryKey key;
    if (RegOpenKeyExW(roots.machine, base::Widen(kRunKey).c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return;
    const std::optional<base::RegistryText> value = base::ReadRegistryText(key.Get(), kAutostartValue);
    // Only text values are compared; a value of another type, or no value at all, leaves the
    // machine entry alone.
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return;
    if (StartsExecutable(value->text, path)) base::DeleteRegistryValue(key.Get(), kAutostartValue);
}

}  // namespace settings
