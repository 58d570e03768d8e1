// The shell's folder browser, behind one seam so tests can answer it.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace slideshow {

// Returns the chosen folder's file-system path, or nothing when cancelled.
using FolderBrowser = std::function<std::optional<std::string>(HWND owner, const std::string& initial)>;
void SetFolderBrowser(FolderBrowser browser);  // empty: the shell's browser
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& initial);

}  // namespace slideshow
