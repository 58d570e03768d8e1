// The picture of the tray icon.
#pragma once

#include "base/handles.h"
#include "ui/image_list.h"

namespace app {

// The side of the tray picture: the small icon size the system asks for at its DPI
// (16, 20 or 24 pixels at 96, 120 or 144 DPI).
int TrayPictureSize();
// Adds the tray picture to an image list of that size: the program icon at that
// size, the same picture the executable shows in the shell (its resource, drawn by
// tools/make_icon.py at each of those sizes). Returns the tray icon's own copy of it.
base::IconHandle AddTrayPicture(ui::ImageList& images);

}  // namespace app
