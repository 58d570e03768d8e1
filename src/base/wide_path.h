// Paths for the wide file functions at any length, and the one spelling paths are
// compared in.
#pragma once

#include <string>
#include <string_view>

namespace base {

// The path (UTF-8) as the wide file functions take it: as it stands while it is
// shorter than the classic limit of MAX_PATH characters, so short paths mean what they
// always meant; a longer one as its full path behind the "\\?\" start ("\\?\UNC\" for
// a share), which the system takes up to its own limit of 32,767 characters. A path
// that starts with "\\?\" already is left as it is. Every file function the program
// calls with a path takes it through here.
std::wstring WidePath(std::string_view path);

// The form two spellings of one file or folder share, for comparing and looking up,
// never for showing: the full path (a relative one against the current directory,
// "." and ".." resolved, "/" read as "\"), without a "\\?\" start, each run of
// separators taken as one (a share's leading "\\" stays), without a final separator
// unless it is a drive's root, an 8.3 short name of a file or folder that exists
// taken as its long name (within MAX_PATH characters), and in upper case by the file
// system's own table (the one NTFS compares names by, the same in every locale), not
// by a language's rules. A path that is absolute and plain already, as every path a
// walk lists, costs no call to the file system.
std::wstring PathKey(std::string_view path);

// Whether two paths name the same file or folder by PathKey.
bool SamePath(std::string_view a, std::string_view b);

// Whether a file (not a folder), or a folder, is at the path now, asked through
// WidePath. Nothing there, or a path that cannot be asked about, is neither.
bool FileThere(std::string_view path);
bool FolderThere(std::string_view path);

}  // namespace base
