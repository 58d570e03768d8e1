// The one place where Windows-1251 program text meets the wide window functions.
#pragma once

#include <string>

namespace base {

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace base
