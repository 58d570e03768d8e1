// The recursive walk that lists every JPEG and BMP file below a folder.
#pragma once

#include <string>

#include "slideshow/picture_list.h"

namespace slideshow {

// True for the names the walk lists: the upper-cased text from the name's last dot
// on is ".JPG", ".BMP" or ".JPEG".
bool IsPictureName(const std::string& name);

// Appends the path of every picture in folder and below it, depth first, in the
// order the file system returns the entries. folder must end with "\" and is used
// as it stands. Pending messages are dispatched after each folder. A folder that
// cannot be read adds nothing. A directory reached again through a link below
// itself is not walked a second time.
void ScanFolder(const std::string& folder, PictureList& list);

}  // namespace slideshow
