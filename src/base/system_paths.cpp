#include "base/system_paths.h"

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace base {
namespace {

// Beyond the longest path the system knows (32,767 characters): stop asking.
constexpr DWORD kMaxCapacity = 65536;

}  // namespace

std::string AskGrowing(const TextQuery& query, DWORD initialCapacity) {
    DWORD capacity = std::max<DWORD>(initialCapacity, 1);
    while (capacity <= kMaxCapacity) {
        std::vector<wchar_t> buffer(capacity);
        const DWORD length = query(buffer.data(), capacity);
        if (length == 0) return {};
        // A text that fills the buffer may have been cut.
        if (length < capacity) return Narrow(std::wstring_view(buffer.data(), length));
        capacity = std::max(capacity * 2, length);
    }
    return {};
}

std::string ModuleFileName(HMODULE module, DWORD initialCapacity) {
    return AskGrowing(
        [module](wchar_t* buffer, DWORD capacity) { return GetModuleFileNameW(module, buffer, capacity); },
        initialCapacity);
}

std::string ExecutableFolder() {
    const std::string exe = ModuleFileName();
    // No byte of a UTF-8 sequence is below 0x80, so a 0x5C byte is always a backslash.
    const std::size_t slash = exe.find_last_of('\\');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string WindowsDirectory() {
    // Too small, the length it returns counts the terminating zero.
    return AskGrowing([](wchar_t* buffer, DWORD capacity) { return GetWindowsDirectoryW(buffer, capacity); });
}

}  // namespace base
