// The recursive walk that lists every JPEG and BMP file below a folder.
#pragma once

#include <functional>
#include <string>

#include "slideshow/picture_list.h"

namespace slideshow {

// Called once each folder's entries are listed; the program dispatches its pending
// messages there, so the window stays alive during a long walk.
using AfterFolder = std::function<void()>;

// Appends the path of every picture (graphics::IsPictureName) in folder and below
// it, depth first, in the order the file system returns the entries. folder must end
// with "\" and is used as it stands. afterEachFolder, when set, runs after each
// folder, the ones that cannot be read included. A folder that cannot be read adds
// nothing. A directory reached again through a link below itself is not walked a
// second time.
// The folders are read through the wide functions, so every name the file system
// holds is listed as it is (UTF-8 in the list), whatever its alphabet. Paths of
// MAX_PATH characters or more are read in their "\\?\" form (base::WidePath): the
// walk goes as deep as the system's own limit of 32,767 characters.
void ScanFolder(const std::string& folder, PictureList& list, const AfterFolder& afterEachFolder = {});

}  // namespace slideshow
