// Paths for the wide file functions at any length.
#pragma once

#include <string>
#include <string_view>

namespace base {

// The path (UTF-8) as the wide file functions take it: as it stands while it is
// shorter than the classic limit of MAX_PATH characters, so short paths mean what they
// always meant; a longer one as its full path behind the "\\?\" start ("\\?\UNC\" for
// a share), which the system takes up to its own limit of 32,767 characters. A path
// that starts with "\\?\" already is left as it is.
std::wstring WidePath(std::string_view path);

}  // namespace base
