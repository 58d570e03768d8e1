// The one place where program text meets the wide system functions. Program text is
// UTF-8 throughout: the program's own words, the file names of any alphabet the file
// system holds, the messages that carry them. The system is always called in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace base {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// True when every character of text has a form in the system's 8-bit code page
// (Windows-1251 on a Russian system), with no best-fit substitute: what the 8-bit
// profile file and the 8-bit functions can hold without a '?' or a changed letter.
bool FitsAnsiCodePage(std::wstring_view text);

// The text of an 8-bit file in the system's code page, as UTF-16.
std::wstring WidenAnsi(std::string_view bytes);

}  // namespace base
