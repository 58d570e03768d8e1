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
// Paths the 8-bit file functions cannot take (MAX_PATH characters or more) are
// passed over, and the walk goes on with the rest: a folder whose search pattern,
// folder + "*.*", is that long is not read (it counts as a folder that cannot be
// read), and a picture whose full path is that long is not listed.
void ScanFolder(const std::string& folder, PictureList& list, const AfterFolder& afterEachFolder = {});

}  // namespace slideshow
