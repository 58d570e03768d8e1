/*
 * Turns a system error code into UTF-8 text, or into the code in decimal when the system has none.
 */
#include "base/exception.h"

#include <windows.h>

#include "base/handles.h"
#include "base/text.h"

namespace base {

std::string SystemMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (buffer) {
        // Frees the system's buffer with LocalFree after the copy, even if the copy throws.
        LocalMemory owner(buffer);
        text.assign(buffer, length);
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    if (text.empty()) return "System error " + std::to_string(code);
    return Narrow(text);
}

}  // namespace base
